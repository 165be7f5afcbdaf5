#pragma once

// The canvas's Quick items as the module "Sorv.Canvas" shows them to QML: BrushWaveformView and
// WaterfallTimelineItem.

#include "canvas/view/brush_waveform_view.h"
#include "canvas/view/waterfall_timeline_item.h"

#include <QtQml/qqml.h>

namespace sorv {

struct BrushWaveformViewQml {
    Q_GADGET
    QML_FOREIGN(sorv::BrushWaveformView)
    QML_NAMED_ELEMENT(BrushWaveformView)
};

struct WaterfallTimelineItemQml {
    Q_GADGET
    QML_FOREIGN(sorv::WaterfallTimelineItem)
    QML_NAMED_ELEMENT(WaterfallTimelineItem)
};

} // namespace sorv
