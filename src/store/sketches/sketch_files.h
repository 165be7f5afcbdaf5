#pragma once

// Where a sketch's own files sit inside its folder ("tape.f32", the WAV render named after the
// sketch), and the write of its "meta.json" there. The store and its load both reach a sketch's
// files through these, the load before the store knows which folder holds which sketch.
//
// Threads: any thread.

#include "platform/files/file_error.h"
#include "store/model/sorv_recording.h"

#include <QString>

namespace sorv {

QString sketchTapePath(const QString& folder);
// The render's name: the sketch's display name, each separator (anything but a letter, a mark or
// a digit) an underscore, cut to 40 characters, ".wav".
QString sketchRenderPath(const QString& folder, const SorvRecording& recording);

// What a save writes of `incoming`: the stored copy's cleared pending marks win over a snapshot
// that still carries them, and a sketch with layers gets the overview flattened from them.
// `stored` is the listed copy, if any.
void prepareForSave(SorvRecording& incoming, const SorvRecording* stored);

// Writes "meta.json" into `folder` all-or-nothing (making the folder when it is missing). A folder
// that is a link, or a description too large to read back ("store.meta.refused"), is refused and
// the one on disk kept.
FileStatus writeSketchDescription(const SorvRecording& recording, const QString& folder);

} // namespace sorv
