#pragma once

// The app's real VideoCapture over a recorder, crop and Videos-folder save that the test
// scripts: the recorder writes small files and answers when told, the crop reports its progress
// and waits for a go-ahead. Files are real, in a temporary kept folder.

#include "support/manual_scheduler.h"
#include "support/temp_dir.h"
#include "support/video_capture_fakes.h"
#include "video/video_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <memory>

namespace sorv::test {

struct CaptureRig {
    TempDir dir;
    ManualScheduler scheduler;
    ScriptedScreenRecorder* recorder = nullptr;
    std::shared_ptr<ScriptedCrop> crop = std::make_shared<ScriptedCrop>(true);
    VideosFolderSave photos = VideosFolderSave::saved;
    std::unique_ptr<VideoCapture> capture;

    CaptureRig()
    {
        VideoCapture::Services s;
        auto r = std::make_unique<ScriptedScreenRecorder>();
        r->holdStop = true; // the test sees "STOPPING CAPTURE…" until it finishes the stop
        recorder = r.get();
        s.recorder = std::move(r);
        s.crop = ScriptedCrop::service(crop);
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
