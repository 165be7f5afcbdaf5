#pragma once

// The help screen's sixteen explanations, in order, shown as written. Any thread.

#include "screens/help/help_links.h"

#include <QString>

#include <vector>

namespace sorv {

struct HelpItem {
    QString glyph;
    QString title;
    QString body;
};

// The #PELLIMAR body names the feed page and the tag's page from `links`.
std::vector<HelpItem> helpItems(const HelpLinks& links);

} // namespace sorv
