#pragma once

// What the take-save status line (recording screen) and the take-save pull-out tab (library)
// show, derived afresh from the take saver's state every time it changes. Pure functions of
// plain values, so every combination is easy to test; the views only lay the result out.

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace sorv {

// The take saver's state as these views read it.
struct SaverState {
    struct Saving {
        QUuid id;
        QString label;
        double fraction = 0.0;
    };
    struct Entry {
        QUuid id; // the sketch
        QString label; // the take's duration text
        QString reason; // "DISK FULL", "WRITE FAILED" …
    };
    std::optional<Saving> saving; // the oldest save in flight, not dropped
    std::vector<Entry> unsaved; // failed saves kept for a retry, in the saver's map order
    std::vector<Entry> lost; // takes known to be lost, in the saver's map order
    QSet<QUuid> withTape; // sketches with a save in flight or a failed save kept in memory
};

enum class SaveTint { accent, danger };

struct StatusRow {
    enum class Kind { none, saving, lost, unsaved };
    Kind kind = Kind::none;
    QString text;
    QString accessibleName; // empty for the saving row: its text is read as it is
    SaveTint tint = SaveTint::accent;
    double fraction = 0.0; // the saving row's bar
    bool enabled = true; // a not-saved row waits while a take records
    SaverState::Entry entry; // what a tap hands back (retry, or the lost take acknowledged)
};

// The one row of the recording screen's status line for sketch `sketchID`.
StatusRow statusRow(const SaverState& state, const QUuid& sketchID, bool recording);

struct PulloutNotice {
    QUuid id;
    QString label;
    QString kicker;
};

struct PulloutTab {
    enum class Kind { none, saving, unsaved, notice, lost };
    Kind kind = Kind::none;
    QString kicker;
    QString line;
    QString accessibleName;
    SaveTint tint = SaveTint::accent;
    bool showsBar = false;
    double fraction = 0.0;
    QUuid target; // the sketch a tap opens (or whose failed save it retries)
};

// The library's take-save tab. `showWork` is true when no sketch is open.
PulloutTab pulloutTab(const SaverState& state, const std::optional<PulloutNotice>& notice, bool showWork);

// "SAVED" → "Saved", "DIDN'T POST" → "Didn't Post": each word's first letter upper case.
QString capitaliseWords(const QString& text);

} // namespace sorv
