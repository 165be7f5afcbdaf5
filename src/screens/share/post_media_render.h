#pragma once

// One post's render: the sketch's audio as "<name>.m4a" and its still as "preview.jpg" in a fresh
// temporary folder, then the drop handed to the poster, which owns the folder from there on.
// Any failure before the hand-off reaches the user through the poster's failure text; a cancelled
// render ends without a word and leaves no folder.
//
// Main thread. Cancellation is seen after the first short wait, before the still is drawn and
// after the audio is encoded; an encode that has started runs to its end on the worker.

#include "screens/share/share_services.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace sorv {

class SketchAudioShare;
class SocialPoster;
class RecordingSession;
class SorvTweaks;

class PostMediaRender : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kNoAudio = "this sketch has no audio yet";

    // `audio` and `session` outlive the render (they belong to the same screen).
    PostMediaRender(RecordingSession& session, SketchAudioShare& audio, SocialPoster& poster, SorvTweaks& tweaks,
                    ShareServices services, QString folder, QString caption, QObject* parent = nullptr);
    ~PostMediaRender() override;

    void start();
    void cancel();
    bool isCancelled() const { return cancelled_; }
    bool handedOff() const { return handedOff_; }
    const QString& folder() const { return folder_; }

signals:
    // Reported failures and the hand-off end the render's hold on the screen (its postTask).
    void released();
    // The render is over, whichever way.
    void finished();

private:
    void withAudio(std::optional<QString> wav);
    void encoded(const std::optional<QString>& failure, bool hasPreview);
    void fail(const QString& message);
    void end();

    RecordingSession& session_;
    SketchAudioShare& audio_;
    SocialPoster& poster_;
    SorvTweaks& tweaks_;
    ShareServices services_;
    QString folder_;
    QString caption_;
    QUuid id_;
    QString audioPath_;
    QImage still_;
    bool cancelled_ = false;
    bool handedOff_ = false;
    bool ended_ = false;
};

} // namespace sorv
