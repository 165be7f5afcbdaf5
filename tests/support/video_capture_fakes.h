#pragma once

// The outside of a VideoCapture, scripted by the test: a screen recorder that writes small real
// files and answers when told, and a crop that reports its progress and, when held, waits for the
// test's go-ahead before it writes its output or fails.
//
// Threads: the recorder on the test's thread; the crop runs on the capture's worker thread while
// the test holds and releases it.

#include "support/temp_dir.h"
#include "video/video_capture.h"

#include <QFile>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace sorv::test {

class ScriptedScreenRecorder final : public ScreenRecorder {
public:
    bool available = true;
    // A held start or stop answers when the test says: pendingStart(error) or finishStop().
    bool holdStart = false;
    bool holdStop = false;
    std::optional<QString> startError;
    std::optional<QString> stopError;
    // Where the last start wrote, and whether it asked for the microphone.
    QString capturePath;
    bool lastMicrophone = false;
    Done pendingStart;

    bool isAvailable() const override { return available; }
    void start(const QString& path, bool microphone, Done done) override
    {
        capturePath = path;
        lastMicrophone = microphone;
        writeFile(path, "capture");
        if (holdStart) {
            pendingStart = std::move(done);
            return;
        }
        done(startError);
    }
    void stop(const QString& rawPath, Done done) override
    {
        pendingRaw_ = rawPath;
        pendingStop_ = std::move(done);
        if (!holdStop)
            finishStop();
    }
    // Answers the stop: the capture becomes the raw file, unless the stop fails.
    void finishStop()
    {
        if (!stopError)
            QFile::rename(capturePath, pendingRaw_);
        std::exchange(pendingStop_, {})(stopError);
    }

private:
    Done pendingStop_;
    QString pendingRaw_;
};

class ScriptedCrop {
public:
    // Set before the crop runs: it fails with this.
    std::optional<CaptureError> failure;

    explicit ScriptedCrop(bool held = false) : held_(held) {}

    // The crop service to hand in; it shares the crop, so a worker still cropping keeps it.
    static VideoCropper service(std::shared_ptr<ScriptedCrop> crop)
    {
        return
            [crop](const QString& raw, const VideoCropRequest& request, const QString& folder,
                   const std::function<void(double)>& progress) { return crop->run(raw, request, folder, progress); };
    }

    // From now on each crop waits for a release() of its own.
    void hold()
    {
        std::lock_guard g(lock_);
        held_ = true;
    }
    // Lets the crop that waits, or the next one, go on.
    void release()
    {
        {
            std::lock_guard g(lock_);
            goAhead_ = true;
        }
        wake_.notify_all();
    }
    // What the last crop was asked.
    VideoCropRequest request() const
    {
        std::lock_guard g(lock_);
        return request_;
    }

    VideoCropOutcome run(const QString&, const VideoCropRequest& request, const QString& folder,
                         const std::function<void(double)>& progress)
    {
        {
            std::lock_guard g(lock_);
            request_ = request;
        }
        progress(0.456);
        std::unique_lock g(lock_);
        wake_.wait(g, [this] { return !held_ || goAhead_; });
        goAhead_ = false;
        if (failure)
            return {std::nullopt, failure};
        const QString out = folder + "/.crop-output.mp4";
        writeFile(out, "cropped");
        return {out, std::nullopt};
    }

private:
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool held_;
    bool goAhead_ = false;
    VideoCropRequest request_;
};

} // namespace sorv::test
