#pragma once

// The app's real VideoCapture over a recorder, crop and Videos-folder save that the test
// scripts: the recorder writes small files and answers when told, the crop reports its progress
// and waits for a go-ahead. Files are real, in a temporary kept folder.

#include "video/video_capture.h"
#include "support/manual_scheduler.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace sorv::test {

class HeldRecorder final : public ScreenRecorder {
public:
    std::optional<QString> stopError;
    bool lastMicrophone = false;
    int starts = 0;
    Done pendingStop;
    QString pendingRaw;

    bool isAvailable() const override { return true; }
    void start(const QString& path, bool microphone, Done done) override
    {
        ++starts;
        capturePath_ = path;
        lastMicrophone = microphone;
        writeFile(path, "capture");
        done(std::nullopt);
    }
    // The stop is held until finishStop(): the test sees "STOPPING CAPTURE…".
    void stop(const QString& rawPath, Done done) override
    {
        pendingRaw = rawPath;
        pendingStop = std::move(done);
    }
    void finishStop()
    {
        if (!stopError)
            QFile::rename(capturePath_, pendingRaw);
        auto done = std::move(pendingStop);
        pendingStop = {};
        done(stopError);
    }

private:
    QString capturePath_;
};

struct HeldCrop {
    std::mutex lock;
    std::condition_variable cv;
    bool released = false;
    std::optional<CaptureError> failure;
    VideoCropRequest request;

    void release()
    {
        {
            std::lock_guard g(lock);
            released = true;
        }
        cv.notify_all();
    }
    VideoCropOutcome run(const QString&, const VideoCropRequest& r, const QString& folder,
                         const std::function<void(double)>& progress)
    {
        {
            std::lock_guard g(lock);
            request = r;
        }
        progress(0.456);
        std::unique_lock g(lock);
        cv.wait(g, [this] { return released; });
        released = false;
        if (failure)
            return {std::nullopt, failure};
        const QString out = folder + "/.crop-output.mp4";
        writeFile(out, "cropped");
        return {out, std::nullopt};
    }
};

struct CaptureRig {
    TempDir dir;
    ManualScheduler scheduler;
    HeldRecorder* recorder = nullptr;
    std::shared_ptr<HeldCrop> crop = std::make_shared<HeldCrop>();
    VideosFolderSave photos = VideosFolderSave::saved;
    std::unique_ptr<VideoCapture> capture;

    CaptureRig()
    {
        VideoCapture::Services s;
        auto r = std::make_unique<HeldRecorder>();
        recorder = r.get();
        s.recorder = std::move(r);
        s.crop = [c = crop](const QString& raw, const VideoCropRequest& req, const QString& folder,
                            const std::function<void(double)>& progress) { return c->run(raw, req, folder, progress); };
        // A save copies the video into the rig's Videos folder, as the real one does.
        s.saveToVideosFolder = [this](const QString& video, const QString& title) {
            if (photos != VideosFolderSave::saved)
                return VideosFolderCopy{photos};
            QDir().mkpath(dir.file("Videos"));
            const QString copy = dir.file("Videos/" + title + ".mp4");
            QFile::remove(copy);
            QFile::copy(video, copy);
            return VideosFolderCopy{photos, copy};
        };
        s.sketchTitle = [](const QUuid&) { return QStringLiteral("Idea"); };
        s.scheduler = &scheduler;
        s.keptFolder = dir.file("VideoKept");
        capture = std::make_unique<VideoCapture>(std::move(s));
    }
    ~CaptureRig()
    {
        crop->release();
        capture.reset();
    }
};

} // namespace sorv::test
