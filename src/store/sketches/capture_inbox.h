#pragma once

// The app's side of the capture hand-off: the capture plug-in writes each finished capture as a
// ".caf" file into the "sorv-captures" folder of the capture group (renaming it from
// ".partial" when complete); the inbox lists them, turns one into a new sketch and deletes
// them. No state of its own. `pending` and `convert` run on any thread, the rest on the main thread.

#include "platform/files/file_error.h"
#include "store/model/sorv_recording.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace sorv {

class SorvStore;

namespace CaptureInbox {

struct Pending {
    QString url;
    double duration = 0.0;
    friend bool operator==(const Pending&, const Pending&) = default;
    // minutesSecondsText of the duration.
    QString durationText() const;
};

enum class ImportError { unreadable, empty };
const char* importErrorText(ImportError error);

// A failure of an import: one of the two cases above, or the platform's error.
struct ImportFailure {
    std::optional<ImportError> kind;
    std::optional<FileError> error;
    std::string describe() const;
};

// A capture is read as far as the length its header claims, so the claim is checked before
// anything is written: at most the largest tape, and no more frames than the file has bytes
// (the plug-in writes uncompressed audio of at least two bytes a frame).
bool plausibleCaptureLength(std::int64_t frames, std::int64_t fileBytes);
// Rates a recording host runs at; a header claiming another (1 Hz, say) is damaged.
bool plausibleCaptureRate(double rate);

std::optional<QString> folderPath();
// Complete captures (".caf", any case, not hidden, readable, at least one frame), newest name
// first.
std::vector<Pending> pending();
// The same for an explicit capture folder.
std::vector<Pending> pending(const QString& folder);

using ImportDone = std::function<void(std::optional<SorvRecording> recording, std::optional<ImportFailure> failure)>;
// Converts the capture into a new sketch on the store's file pool and saves it; on success the
// capture file is deleted. `done` runs on the main thread with the sketch as handed to save.
void importCapture(const QString& capture, SorvStore& store, ImportDone done);
// The conversion itself (any thread): fills `recording` and writes its tape and WAV, streaming
// the capture through a few blocks of memory however long it is. On failure the sketch folder it
// made is removed.
FileResult<SorvRecording> convert(SorvRecording recording, const QString& capture, const QString& folder,
                                  const QString& tapePath, const QString& wavPath, ImportFailure* failure);
void remove(const QString& file);

} // namespace CaptureInbox
} // namespace sorv
