#pragma once

// The open sketch's audio on its way out: the file a share or a post takes (the loop region as
// "<name> loop.wav", else the stored WAV render, written from the tape when missing) and the
// hand-off to the sibling app (a normalised WAV in its inbox, then its URL scheme, with the share
// sheet and the install prompt as fallbacks).
//
// Main thread. Each step first commits a running take and waits for the sketch's saves; the
// writes run through the offload on copies of the tape's frames. A result that arrives after this
// object is gone is dropped.

#include "screens/share/share_services.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace sorv {

class RecordingSession;
class SorvStore;

class SketchAudioShare : public QObject {
    Q_OBJECT

public:
    // What the hand-off ends in, besides the opened sibling app. The share sheet is told why the
    // sibling app did not get the file (empty when it was not asked).
    struct HandOffFallbacks {
        std::function<void(const QString& storedWav, const QString& why)> share;
        std::function<void()> installPrompt;
    };

    SketchAudioShare(RecordingSession& session, SorvStore& store, ShareServices services, QObject* parent = nullptr);

    // The file to share or post, or nothing when the sketch has no audio.
    void prepare(std::function<void(std::optional<QString> file)> done);
    // `file` (prepare's, or the stored WAV) as it is handed to the user or another program: a
    // copy in the private share folder under the sketch's name (sketchWavFileName), so nothing
    // outside reaches the sketch's own folder. A file already there (the loop's) is handed as it
    // is. Nothing when the copy failed (logged as "share.copy.fail").
    void handOut(const QString& file, std::function<void(std::optional<QString> file)> done);
    void sendToVindle(HandOffFallbacks fallbacks);
    // Opens the sibling app with the inbox file, or falls back; `why` is what kept the inbox file
    // from being written.
    void openInVindle(const std::optional<QString>& fileName, const QString& storedWav,
                      const HandOffFallbacks& fallbacks, const QString& why = {});
    bool vindleInstalled() const;

private:
    // Commits a running take and runs `next` once the sketch's saves are on disk.
    void afterSaves(std::function<void()> next);
    // Writes the stored WAV from the tape when it is missing, then runs `next` with its path.
    void ensureStoredWav(std::function<void(QString wav)> next);
    void guarded(std::function<void()> work, std::function<void()> done);

    RecordingSession& session_;
    SorvStore& store_;
    ShareServices services_;
};

} // namespace sorv
