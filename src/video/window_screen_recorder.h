#pragma once

// The screen recorder on a desktop: records our own window (its pictures, grabbed by
// FrameRecorder) and the engine's output (the audio tap) into the capture file, encoded as it
// goes by VideoStreamEncoder. Stopping finishes the file on a thread of its own and moves it to
// the raw video's name.
//
// Threads: main (GUI) thread only; completions come back there.

#include "video/video_capture.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace sorv {

class AudioTap;
class FrameRecorder;
class VideoStreamEncoder;

// The window to record: how to grab it and its size in pixels.
struct WindowFrames {
    std::function<QImage()> grab;
    QSize pixelSize;
};

class WindowScreenRecorder final : public ScreenRecorder {
public:
    // `window` gives the window to record right now, or none; `tap` may be null (silence).
    WindowScreenRecorder(std::function<std::optional<WindowFrames>()> window, AudioTap* tap);
    ~WindowScreenRecorder() override;

    bool isAvailable() const override;
    void start(const QString& capturePath, bool includeMicrophone, Done done) override;
    void stop(const QString& rawPath, Done done) override;

    // The running capture's figures so far, else the last one's, for the event log and benchmarks.
    int picturesGrabbed() const;
    int ticksSkipped() const;

private:
    void joinFinisher();

    std::function<std::optional<WindowFrames>()> window_;
    AudioTap* tap_;
    std::unique_ptr<QObject> context_; // completions are queued to it
    std::unique_ptr<VideoStreamEncoder> encoder_;
    std::unique_ptr<FrameRecorder> frames_;
    QString capturePath_;
    std::thread finisher_;
    int lastGrabbed_ = 0;
    int lastSkipped_ = 0;
};

} // namespace sorv
