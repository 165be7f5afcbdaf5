#pragma once

// The training checklists' content: tracks of steps the user finds by doing them.

#include <QString>

#include <vector>

namespace sorv::QXTraining {

struct Step {
    QString id; // stable: the key in the stored progress
    QString title;
    QString line;
    friend bool operator==(const Step&, const Step&) = default;
};

struct Track {
    QString id;
    QString title;
    std::vector<Step> steps;
    friend bool operator==(const Track&, const Track&) = default;
};

// The running app's version, "?" when the application has none.
QString appVersion();

} // namespace sorv::QXTraining
