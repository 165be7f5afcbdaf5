/*
 * Runs one capture at a time: start() opens an encoder and sets frames_ grabbing into it, stop()
 * ends the grabbing and hands the encoder to finisher_, and that thread finishes and moves the
 * file. encoder_ is set only between a successful start() and its stop(), and so marks a running
 * capture. The finisher uses tap_ and context_, so it is joined before the next capture and before
 * destruction.
 */
#include "video/window_screen_recorder.h"

#include "platform/realtime/audio_tap.h"
#include "platform/base/event_log.h"
#include "platform/media/media_module.h"
#include "platform/threads/thread_handoff.h"
#include "video/frame_recorder.h"
#include "video/kept_videos.h"
#include "video/video_stream_encoder.h"

#include <QFile>
#include <QTimer>

namespace sorv {

WindowScreenRecorder::WindowScreenRecorder(std::function<std::optional<WindowFrames>()> window, AudioTap* tap)
    : window_(std::move(window)), tap_(tap), context_(std::make_unique<QObject>())
{}

// The order matters: frames_ was given a reference to the encoder and goes first, and the finisher
// is joined while context_ still exists. A capture still running gets no completion.
WindowScreenRecorder::~WindowScreenRecorder()
{
    if (frames_)
        frames_->stop();
    frames_.reset();
    if (encoder_)
        encoder_->finish();
    joinFinisher();
    if (tap_)
        tap_->disarm();
}

void WindowScreenRecorder::joinFinisher()
{
    if (finisher_.joinable())
        finisher_.join();
}

bool WindowScreenRecorder::isAvailable() const
{
    auto* available =
        MediaModule::process().entry<VideoStreamEncoderAvailableEntry>(kVideoStreamEncoderAvailableEntry);
    return available && available() && window_ && window_().has_value();
}

void WindowScreenRecorder::start(const QString& capturePath, bool includeMicrophone, Done done)
{
    // Queued, so done never runs inside start(), and tied to context_, so a completion still
    // waiting is dropped with the recorder.
    const auto answer = [this, done](std::optional<QString> error) {
        QTimer::singleShot(0, context_.get(), [done, error] { done(error); });
    };
    std::optional<WindowFrames> window = window_ ? window_() : std::nullopt;
    if (!window || encoder_)
        return answer(QStringLiteral("there's no window to record"));
    // An earlier finisher disarms the tap near its end; left running, it could do so after the
    // arm() below.
    joinFinisher();
    QString missing;
    auto* make = MediaModule::process().entry<MakeVideoStreamEncoderEntry>(kMakeVideoStreamEncoderEntry, &missing);
    std::unique_ptr<VideoStreamEncoder> encoder = make ? make() : nullptr;
    if (!encoder)
        return answer(make ? QStringLiteral("there's no video encoder") : missing);
    if (tap_)
        tap_->arm(includeMicrophone);
    VideoStreamEncoder::Settings settings;
    settings.size = window->pixelSize;
    settings.tap = tap_;
    // A failed open leaves the recorder idle: the tap is disarmed again and encoder_ is still
    // null.
    if (std::optional<QString> error = encoder->open(capturePath, settings)) {
        if (tap_)
            tap_->disarm();
        QFile::remove(capturePath);
        return answer(error);
    }
    encoder_ = std::move(encoder);
    capturePath_ = capturePath;
    // The queued start below is bound to frames_, so a stop() that comes first cancels it.
    frames_ = std::make_unique<FrameRecorder>(window->grab, *encoder_);
    answer(std::nullopt);
    // The first grab after the answer: the capture counts as started from the encoder's start.
    QTimer::singleShot(0, frames_.get(), &FrameRecorder::start);
}

int WindowScreenRecorder::picturesGrabbed() const
{
    return frames_ ? frames_->grabbed() : lastGrabbed_;
}

int WindowScreenRecorder::ticksSkipped() const
{
    return frames_ ? frames_->skipped() : lastSkipped_;
}

void WindowScreenRecorder::stop(const QString& rawPath, Done done)
{
    if (!encoder_) {
        QTimer::singleShot(0, context_.get(), [done] { done(QStringLiteral("the capture wasn't running")); });
        return;
    }
    frames_->stop();
    // Kept because frames_ goes below and the getters then answer from these.
    lastGrabbed_ = frames_->grabbed();
    lastSkipped_ = frames_->skipped();
    perfLog("video.capture.frames",
            QStringLiteral("pictures=%1 skipped=%2 grab=%3s")
                .arg(lastGrabbed_)
                .arg(lastSkipped_)
                .arg(frames_->grabSeconds(), 0, 'f', 3)
                .toStdString());
    frames_.reset();
    // Assigning to a std::thread that is still joinable ends the program.
    joinFinisher();
    // Finishing flushes the encoders and writes the last fragment: off the GUI thread.
    finisher_ = std::thread(
        [this, encoder = std::shared_ptr<VideoStreamEncoder>(std::move(encoder_)), from = capturePath_, rawPath, done] {
            std::optional<QString> error = encoder->finish();
            if (tap_)
                tap_->disarm();
            // The move is tried only when finishing gave no error; if either fails, the capture
            // file is removed.
            if (!error && !KeptVideos::moveReplacing(from, rawPath))
                error = QStringLiteral("couldn't keep the recording");
            if (error)
                QFile::remove(from);
            callQueued(context_.get(), [done, error] { done(error); });
        });
}

} // namespace sorv
