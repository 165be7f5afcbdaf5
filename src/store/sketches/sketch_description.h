#pragma once

// How the store's load reads a sketch folder's "meta.json": whatever can be read of it, so a
// sketch never goes missing for one field. A field that can't be read keeps its default (the
// sample rate comes from the newest take; the repairs that follow take the length from the tape)
// and is logged as "sketch.repair.<field>"; a key this version doesn't know is kept as it was,
// a value that isn't JSON as its raw text, unless it runs to the file's end ("sketch.repair.unknown").
// Bytes that aren't UTF-8 are read as Latin-1 characters ("sketch.repair.utf8"). A description of
// which nothing can be read, or too large to read (kMaxJsonFileBytes), is kept beside it as
// "meta.json.damaged" and the sketch is listed as "Damaged sketch", with what its folder still
// holds ("sketch.repair.damaged").
//
// Threads: main thread, inside the store's load.

#include "store/model/sorv_recording.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace sorv {

struct SketchDescription {
    SorvRecording recording;
    // What was read differs from what is on disk (a repair, a made-up id or date): store it.
    bool resave = false;
};

inline constexpr const char* kDamagedDescriptionName = "meta.json.damaged";

// Nothing for a folder without a "meta.json" (not a sketch), or one whose file can't be read at
// all ("store.load.skip").
std::optional<SketchDescription> readSketchDescription(const QString& folder, const QUuid& folderID);

} // namespace sorv
