// VideoCapture's state machine over a scripted recorder, cropper and Videos-folder saver; notice
// timers in virtual time. Files are real, in a temporary kept folder.
#include "platform/base/folders.h"
#include "platform/files/json_coding.h"
#include "support/manual_scheduler.h"
#include "support/patience.h"
#include "support/temp_dir.h"
#include "support/video_capture_fakes.h"
#include "video/kept_videos.h"
#include "video/video_capture.h"
#include "video_probe.h"

#include <QTest>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace sorv;
using namespace sorv::test;
using namespace std::chrono_literals;

namespace {

// Wires a VideoCapture to fakes that a test can steer while it runs, with real files under a
// temporary folder. The capture is declared after the folder, scheduler and crop, so it is
// destroyed before them and never outlives the scheduler it points to.
struct Rig {
    TempDir dir;
    ManualScheduler scheduler;
    // Not owned: it points into the recorder handed to the capture, so it is valid only while that
    // capture lives.
    ScriptedScreenRecorder* recorder = nullptr;
    // Shared with the crop service made from it, so a test can still hold, release or fail the
    // crop after the services have moved into the capture.
    std::shared_ptr<ScriptedCrop> crop = std::make_shared<ScriptedCrop>();
    VideosFolderSave photos = VideosFolderSave::saved;
    // Where a saved copy is said to be (empty: nowhere said).
    QString photosCopy;
    // One title for each call of the saver, in order, which also shows whether it was called at
    // all.
    QStringList savedTitles;
    std::unique_ptr<VideoCapture> capture;
    QUuid sketch = QUuid::createUuid();

    Rig()
    {
        VideoCapture::Services s;
        auto r = std::make_unique<ScriptedScreenRecorder>();
        recorder = r.get();
        s.recorder = std::move(r);
        s.crop = ScriptedCrop::service(crop);
        // Reads photos and photosCopy when the save happens, not when the rig is built, so a test
        // may change them between stops. Only a successful save reports a path.
        s.saveToVideosFolder = [this](const QString&, const QString& title) {
            savedTitles << title;
            return VideosFolderCopy{photos, photos == VideosFolderSave::saved ? photosCopy : QString()};
        };
        s.sketchTitle = [](const QUuid&) { return QStringLiteral("Morning idea"); };
        s.scheduler = &scheduler;
        s.keptFolder = dir.file("VideoKept");
        capture = std::make_unique<VideoCapture>(std::move(s));
    }

    // The start's answer (held: a held start answers later).
    std::optional<CaptureError> started;
    // An empty result means "no error so far": either the recorder started, or its answer is held
    // and comes later. Resetting first keeps an earlier start's error from being taken for this
    // one's.
    std::optional<CaptureError> start(const QUuid& id)
    {
        started.reset();
        capture->start(id, [this](std::optional<CaptureError> e) { started = e; });
        return started;
    }
    // Runs the event loop until the capture says the stop is over, crop and save included. It
    // needs that callback even when nothing is recording, or the wait times out and the test
    // fails.
    void stop(bool save = false)
    {
        bool finished = false;
        capture->stop(save, QRectF(0, 0, 100, 100), 100, 100, [&] { finished = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kPatienceMs));
    }
    // Holds for the rig's own sketch only; a capture started under another ID has other file
    // names.
    QString kept(KeptKind kind) const { return dir.file("VideoKept/" + KeptVideos::fileName(sketch, kind)); }
};

} // namespace

// Walks one capture through the states in which a start is refused: recorder unavailable,
// starting, recording, and cropping. Each refusal is answered at once, so start() returns it
// without the event loop running.
TEST(VideoCaptureStart, RefusalsChangeNothingAndSayWhy)
{
    Rig rig;
    rig.recorder->available = false;
    auto e = rig.start(rig.sketch);
    ASSERT_TRUE(e);
    EXPECT_EQ(VideoCapture::userMessage(*e),
              "screen recording isn't available right now. another recording may be running");
    rig.recorder->available = true;

    // A second start while the first is still starting is refused, as is one while recording.
    rig.recorder->holdStart = true;
    // Empty here because the answer is held, not because recording began; the capture stays in its
    // starting state until pendingStart is called below.
    EXPECT_FALSE(rig.start(rig.sketch));
    e = rig.start(QUuid::createUuid());
    ASSERT_TRUE(e);
    EXPECT_EQ(VideoCapture::userMessage(*e), "Already recording.");
    // Answers the held start with no error, which moves the capture from starting to recording
    // within this call.
    rig.recorder->pendingStart(std::nullopt);
    EXPECT_TRUE(rig.capture->isRecording());
    e = rig.start(QUuid::createUuid());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, CaptureError::Kind::alreadyRecording);

    // While the stop still crops: stillCropping.
    rig.crop->hold();
    rig.capture->stop(false, QRectF(0, 0, 10, 10), 10, 10);
    // Progress has a value only once the crop has begun, so the next start meets the cropping
    // state and not the short stopping state before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.capture->progress().has_value(); }, kPatienceMs));
    rig.recorder->holdStart = false;
    e = rig.start(QUuid::createUuid());
    ASSERT_TRUE(e);
    EXPECT_EQ(VideoCapture::userMessage(*e), "the last video is still finishing. give it a moment");
    // The refused starts used fresh IDs; none of them may take the capture over from the sketch
    // that is recording.
    EXPECT_EQ(rig.capture->owner(), rig.sketch);
    rig.crop->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.capture->isProcessing(); }, kPatienceMs));
}

// A stop that comes before the recorder has answered must be remembered: it can neither finish yet
// nor be dropped, or the caller would wait for good and the recording would run on.
TEST(VideoCaptureStart, AStopWhileStartingStopsTheCaptureOnceItRuns)
{
    Rig rig;
    rig.recorder->holdStart = true;
    EXPECT_FALSE(rig.start(rig.sketch));
    bool finished = false;
    rig.capture->stop(false, QRectF(0, 0, 1, 1), 1, 1, [&] { finished = true; });
    // Still open, since there is no recording to stop until the recorder answers.
    EXPECT_FALSE(finished);
    rig.recorder->pendingStart(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kPatienceMs));
    EXPECT_FALSE(rig.capture->isRecording());
    ASSERT_TRUE(rig.capture->kept());
    EXPECT_TRUE(rig.capture->kept()->cropped);

    // A start that then fails ends the waiting stop all the same.
    rig.recorder->startError = QStringLiteral("no window");
    // holdStart is still on, so the error set above is not reported yet; the start is left pending
    // until the test passes that error in by hand.
    EXPECT_FALSE(rig.start(rig.sketch));
    finished = false;
    rig.capture->stop(false, QRectF(0, 0, 1, 1), 1, 1, [&] { finished = true; });
    rig.recorder->pendingStart(rig.recorder->startError);
    // Checked without running the event loop: with nothing to crop, the waiting stop is finished
    // from within the failed start's own answer.
    EXPECT_TRUE(finished);
    EXPECT_FALSE(rig.capture->isRecording());
}

// A failed start must leave the capture neither starting nor recording, so that the same object
// can start again. The second half then checks when the previous video goes: at the next start,
// not at its end.
TEST(VideoCaptureStart, ARecorderFailureIsThrownAndANewCaptureReplacesTheKeptVideo)
{
    Rig rig;
    rig.recorder->startError = QStringLiteral("no window to record");
    auto e = rig.start(rig.sketch);
    ASSERT_TRUE(e);
    EXPECT_EQ(VideoCapture::userMessage(*e), "no window to record");
    EXPECT_FALSE(rig.capture->isRecording());
    EXPECT_FALSE(rig.capture->isStarting());

    rig.recorder->startError.reset();
    ASSERT_FALSE(rig.start(rig.sketch));
    rig.stop();
    ASSERT_TRUE(rig.capture->kept());
    // Copied, because kept() is emptied by the next start and the path is needed afterwards to see
    // that the file is gone.
    const QString first = rig.capture->kept()->path;
    EXPECT_TRUE(QFileInfo::exists(first));

    // Another sketch's capture deletes it.
    ASSERT_FALSE(rig.start(QUuid::createUuid()));
    // Looked at while the new capture is still running, which shows that the old video is removed
    // at the start.
    EXPECT_FALSE(rig.capture->kept());
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(rig.recorder->capturePath)) << "the running capture's own file stays";
    // The running capture's file has a leading dot, like the cut-short recording that a later test
    // plants in this folder.
    EXPECT_TRUE(QFileInfo(rig.recorder->capturePath).fileName().startsWith('.'));
}

// Notes the state each time one of four change signals fires, as a screen bound to them would see
// it. An "idle" between two steps would make such a screen flicker or offer a new start too early.
TEST(VideoCaptureStop, GoesStoppingCroppingKeptAndNeverReadsIdleOnTheWay)
{
    Rig rig;
    rig.capture->setIncludeMicrophone(true);
    ASSERT_FALSE(rig.start(rig.sketch));
    EXPECT_TRUE(rig.recorder->lastMicrophone);
    EXPECT_EQ(QFileInfo(QFileInfo(rig.recorder->capturePath).path()).permissions() & 0077, 0)
        << "the kept folder is private";

    QStringList seen;
    // The order of the questions matters: recording wins over the rest, and "idle" is asked before
    // progress because a failed crop leaves its last progress behind. Processing with neither a
    // save nor progress reads as "stopping".
    const auto watch = [&] {
        const auto& c = *rig.capture;
        seen << (c.isRecording()          ? "recording"
                     : !c.isProcessing()  ? "idle"
                     : c.savingToVideosFolder() ? "saving"
                     : c.progress()       ? "cropping"
                                          : "stopping");
    };
    for (auto signal : {&VideoCapture::isRecordingChanged, &VideoCapture::isProcessingChanged,
                        &VideoCapture::progressChanged, &VideoCapture::savingToVideosFolderChanged})
        QObject::connect(rig.capture.get(), signal, watch);
    rig.stop();
    // Only the first of each state is left, in order of appearance, so many progress steps count
    // once. A false idle would still show: recording, stopping, idle, cropping, idle becomes
    // recording, stopping, idle, cropping, which differs from the list expected.
    seen.removeDuplicates();
    // The watch was attached after the start, so "recording" in front means that a signal already
    // fires while isRecording() still holds: the stop leaves no gap between recording and
    // processing.
    EXPECT_EQ(seen, (QStringList{"recording", "stopping", "cropping", "idle"}));

    const auto& kept = rig.capture->kept();
    ASSERT_TRUE(kept);
    // Compares owner, path and the cropped flag together.
    EXPECT_EQ(*kept, (VideoCapture::Kept{rig.sketch, rig.kept(KeptKind::cropped), true}));
    EXPECT_EQ(rig.capture->exportedPath(), rig.kept(KeptKind::cropped));
    EXPECT_FALSE(QFileInfo::exists(rig.kept(KeptKind::raw))) << "the raw file is gone once cropped";
    EXPECT_FALSE(rig.capture->progress());
    EXPECT_FALSE(rig.capture->lastError());
    EXPECT_FALSE(rig.capture->notice());

    // A stop with nothing recording changes nothing.
    rig.stop();
    EXPECT_TRUE(rig.capture->kept());
}

TEST(VideoCaptureStop, FailuresKeepWhatCanBeKept)
{
    {
        // The crop fails: the uncropped recording is kept, with the crop's text.
        Rig rig;
        // Set before the start, but it matters only when the stop reaches the crop; the recording
        // itself succeeds.
        rig.crop->failure = CaptureError::exportFailed("no video track");
        ASSERT_FALSE(rig.start(rig.sketch));
        rig.stop();
        // The raw file is still the user's only recording, so it is held with cropped = false. It
        // does not count as exported: exportedPath() stays empty below.
        EXPECT_EQ(rig.capture->kept(), (VideoCapture::Kept{rig.sketch, rig.kept(KeptKind::raw), false}));
        EXPECT_EQ(rig.capture->lastError(), "Video export failed: no video track");
        EXPECT_EQ(rig.capture->progress(), 0.456) << "the last progress stays";
        EXPECT_FALSE(rig.capture->exportedPath());
    }
    {
        // The recorder fails to stop: nothing is held.
        Rig rig;
        ASSERT_FALSE(rig.start(rig.sketch));
        // Set after the start has succeeded, so only the stop fails. There is no finished file to
        // fall back on, unlike in the crop's failure above.
        rig.recorder->stopError = QStringLiteral("the encoder stopped");
        rig.stop();
        EXPECT_FALSE(rig.capture->kept());
        EXPECT_EQ(rig.capture->lastError(), "the encoder stopped");
        EXPECT_FALSE(rig.capture->isProcessing());
        EXPECT_FALSE(QFileInfo::exists(rig.kept(KeptKind::raw)));
    }
}

// Each outcome decides three things: the notice's text and whether it leads to settings, how long
// it stays, and which file remains. A success turns the kept video into a saved one; both failures
// leave it kept, so the user can still get at it.
TEST(VideoCaptureStop, TheVideosFolderSaveAndItsNotices)
{
    struct Case {
        VideosFolderSave outcome;
        const char* line;
        bool opensSettings;
        std::chrono::milliseconds shown;
        bool stillKept;
    };
    // Success is shown for 4.5 s, the two failures for 8 s. Only the outcome that settings can
    // mend, accessOff, offers to open them.
    for (const Case& c : {Case{VideosFolderSave::saved, "SAVED TO VIDEOS", false, 4500ms, false},
                          Case{VideosFolderSave::accessOff, "CAN'T WRITE TO VIDEOS", true, 8000ms, true},
                          Case{VideosFolderSave::failed, "VIDEOS WOULDN'T TAKE IT", false, 8000ms, true}}) {
        SCOPED_TRACE(c.line);
        Rig rig;
        rig.photos = c.outcome;
        ASSERT_FALSE(rig.start(rig.sketch));
        rig.stop(true);
        EXPECT_EQ(rig.savedTitles, QStringList{"Morning idea"});
        ASSERT_TRUE(rig.capture->notice());
        EXPECT_EQ(rig.capture->notice()->line, c.line);
        EXPECT_EQ(rig.capture->notice()->opensSettings, c.opensSettings);
        EXPECT_FALSE(rig.capture->savingToVideosFolder());
        if (c.stillKept) {
            EXPECT_EQ(rig.capture->kept()->path, rig.kept(KeptKind::cropped));
            EXPECT_EQ(rig.capture->exportedPath(), rig.kept(KeptKind::cropped));
        } else {
            // No longer held as a kept video, yet its private file lives on under the saved name,
            // where exportedPath() still finds it for sharing.
            EXPECT_FALSE(rig.capture->kept());
            EXPECT_EQ(rig.capture->exportedPath(), rig.kept(KeptKind::saved));
            EXPECT_TRUE(QFileInfo::exists(rig.kept(KeptKind::saved)));
        }
        // Tests both sides of the limit in virtual time: for a success the notice is there at 4499
        // ms and gone at 4500 ms.
        rig.scheduler.advance(c.shown - 1ms);
        EXPECT_TRUE(rig.capture->notice());
        rig.scheduler.advance(1ms);
        EXPECT_FALSE(rig.capture->notice());
    }
}

// The times are chosen so that the first notice's timer would end during the second notice. The
// failure's 8000 ms have 1000 ms left when the success notice comes; 4000 ms later that old timer
// would have fired, while the new one still has 500 ms to go.
TEST(VideoCaptureNotice, ASecondNoticeRestartsTheTimerAndDismissIsAtOnce)
{
    Rig rig;
    rig.photos = VideosFolderSave::failed;
    ASSERT_FALSE(rig.start(rig.sketch));
    rig.stop(true);
    rig.scheduler.advance(7000ms);
    rig.photos = VideosFolderSave::saved;
    ASSERT_FALSE(rig.start(rig.sketch));
    rig.stop(true);
    EXPECT_EQ(rig.capture->notice()->line, "SAVED TO VIDEOS");
    rig.scheduler.advance(4000ms);
    EXPECT_TRUE(rig.capture->notice()) << "the first timer was cancelled";
    rig.capture->dismissNotice();
    EXPECT_FALSE(rig.capture->notice());
    // Dismissing must also cancel the timer; one left behind could clear a later notice too early.
    EXPECT_EQ(rig.scheduler.pending(), 0u);
}

// Follows one rig through the ways a video can leave: a completed share, a closed sheet after a
// save, and forgetting its sketch. Each part begins with a new capture, so each also needs the
// part before it to have left the capture idle.
TEST(VideoCaptureKept, ShareDiscardAndForget)
{
    Rig rig;
    ASSERT_FALSE(rig.start(rig.sketch));
    rig.stop();
    const QString file = rig.capture->kept()->path;
    // For a kept video the second argument decides: false leaves everything as it was, true drops
    // the video and deletes its file.
    rig.capture->shareFinished(file, false);
    EXPECT_TRUE(rig.capture->kept()) << "a cancelled share keeps the video";
    rig.capture->shareFinished(file, true);
    EXPECT_FALSE(rig.capture->kept());
    EXPECT_FALSE(QFileInfo::exists(file));

    // A file that went to the Videos folder is deleted when its sheet closes, completed or not.
    rig.photos = VideosFolderSave::saved;
    ASSERT_FALSE(rig.start(rig.sketch));
    rig.stop(true);
    // Copied before shareFinished, which empties exportedPath().
    const QString saved = *rig.capture->exportedPath();
    rig.capture->shareFinished(saved, false);
    EXPECT_FALSE(rig.capture->exportedPath());
    EXPECT_FALSE(QFileInfo::exists(saved));

    // forget while idle clears the owner and the error, and the sketch's kept video.
    rig.crop->failure = CaptureError::exportFailed("x");
    ASSERT_FALSE(rig.start(rig.sketch));
    rig.stop();
    ASSERT_TRUE(rig.capture->lastError());
    rig.capture->forget(rig.sketch);
    EXPECT_FALSE(rig.capture->kept());
    EXPECT_FALSE(rig.capture->lastError());
    EXPECT_FALSE(rig.capture->owner());
}

// What a share sheet hands to the desktop stays: the user's own copy in the Videos folder when
// there is one; else a second name of the private file, which outlives the sheet, the kept video
// and the next capture, until the next launch. What it showed but never handed out goes with it.
TEST(VideoCaptureKept, AShareSheetHandsOutAFileThatStays)
{
    Rig rig;
    // The scripted saver only reports this path and writes nothing, so the test makes the file
    // itself.
    rig.photosCopy = rig.dir.file("Videos/Morning idea.mp4");
    QDir().mkpath(rig.dir.file("Videos"));
    ASSERT_TRUE(writeFile(rig.photosCopy, "the user's copy"));
    ASSERT_FALSE(rig.start(rig.sketch));
    rig.stop(true);
    const QString exported = *rig.capture->exportedPath();
    // The sheet works on the private file, but what it hands out is the user's own copy; both
    // calls that follow must leave that copy alone.
    EXPECT_EQ(rig.capture->fileToShare(exported), rig.photosCopy);
    rig.capture->shareFinished(exported, false);
    rig.capture->shareSheetClosed(rig.photosCopy, true);
    EXPECT_FALSE(QFileInfo::exists(exported)) << "the private file no one was given stayed";
    EXPECT_TRUE(QFileInfo::exists(rig.photosCopy));

    // Without a copy in the Videos folder: a second name of the kept video, handed out.
    ASSERT_FALSE(rig.start(rig.sketch));
    // Without a save the saver is not called, so no copy in the Videos folder is known for this
    // video, although photosCopy is still set.
    rig.stop(false);
    const QString kept = rig.capture->kept()->path;
    const QString handed = rig.capture->fileToShare(kept);
    EXPECT_NE(handed, kept);
    // Named as its copy in the Videos folder would be, in a private folder of its own.
    EXPECT_EQ(QFileInfo(handed).fileName(), "Morning idea.mp4");
    // Two levels up from the handed-out file is the folder of the kept video: VideoKept/<own
    // folder>/Morning idea.mp4 beside VideoKept/<kept file>. The extra folder lets the file bear
    // the sketch's title without meeting another of the same name.
    EXPECT_EQ(QFileInfo(QFileInfo(handed).absolutePath()).absolutePath(), QFileInfo(kept).absolutePath());
    rig.capture->shareFinished(kept, true);
    rig.capture->shareSheetClosed(handed, true);
    EXPECT_FALSE(rig.capture->kept());
    EXPECT_FALSE(QFileInfo::exists(kept));
    // Reads the content and not just the name: the kept file has been deleted by now, and its data
    // must still be reachable through the second name.
    EXPECT_EQ(readFile(handed), "cropped") << "the handed-out file went with the kept video";

    // Shown but not handed out: gone with the sheet; the kept video stays.
    ASSERT_FALSE(rig.start(rig.sketch));
    rig.stop(false);
    EXPECT_TRUE(QFileInfo::exists(handed)) << "a new capture removed what was handed out";
    const QString kept2 = rig.capture->kept()->path;
    const QString shown = rig.capture->fileToShare(kept2);
    rig.capture->shareFinished(kept2, false);
    rig.capture->shareSheetClosed(shown, false);
    EXPECT_FALSE(QFileInfo::exists(shown));
    // The folder made for this one file has to go too, or every closed sheet would leave an empty
    // one behind.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(shown).absolutePath()));
    EXPECT_TRUE(QFileInfo::exists(kept2));

    // The next launch clears what was handed out, and keeps the kept video.
    rig.capture.reset();
    // Only restoring is asked of this capture, so it gets a scheduler and a folder but no
    // recorder, crop or saver.
    VideoCapture::Services next;
    next.scheduler = &rig.scheduler;
    next.keptFolder = rig.dir.file("VideoKept");
    VideoCapture launched(std::move(next));
    launched.restoreKept({rig.sketch});
    EXPECT_FALSE(QFileInfo::exists(handed));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(handed).absolutePath()));
    ASSERT_TRUE(launched.kept());
    EXPECT_EQ(launched.kept()->path, kept2);
}

// Forgetting a sketch in the middle of a crop cannot end the work at once. The owner stays until
// the stop is over; then the results are dropped, and the saved private file is deleted with them.
TEST(VideoCaptureKept, ForgettingABusyCaptureDropsItsResultsButNotItsNotice)
{
    Rig rig;
    ASSERT_FALSE(rig.start(rig.sketch));
    rig.crop->hold();
    bool finished = false;
    rig.capture->stop(true, QRectF(0, 0, 1, 1), 1, 1, [&] { finished = true; });
    // Makes sure that forget comes while the crop is held, not before it has begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.capture->progress().has_value(); }, kPatienceMs));
    rig.capture->forget(rig.sketch);
    EXPECT_EQ(rig.capture->owner(), rig.sketch);
    rig.crop->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kPatienceMs));
    EXPECT_FALSE(rig.capture->owner());
    EXPECT_FALSE(rig.capture->kept());
    EXPECT_FALSE(rig.capture->exportedPath());
    EXPECT_FALSE(QFileInfo::exists(rig.kept(KeptKind::saved)));
    EXPECT_TRUE(rig.capture->notice()) << "the notice of that stop still shows";
}

TEST(VideoCaptureKept, ACaptureStartedWhileACutShortOneIsRebuiltReplacesIt)
{
    Rig rig;
    const QUuid old = QUuid::createUuid();
    QDir().mkpath(rig.dir.file("VideoKept"));
    // The name a running capture would have left behind if the app had ended in the middle of it:
    // a leading dot, the sketch's ID, then ".capture.mp4".
    const QString cutShort = rig.dir.file("VideoKept/." + uuidText(old) + ".capture.mp4");
    ASSERT_TRUE(makeFragmentedRecording(cutShort));
    // Begins to rebuild the cut-short file and returns before that is done, which is what lets the
    // start below overtake it.
    rig.capture->restoreKept({old, rig.sketch});
    ASSERT_FALSE(rig.start(rig.sketch)); // before the rebuild is done
    rig.stop();
    ASSERT_TRUE(rig.capture->kept());
    EXPECT_EQ(rig.capture->kept()->owner, rig.sketch);
    // Hidden files are listed as well, since both the cut-short recording and a half-done rebuild
    // could have names with a leading dot.
    QStringList left = QDir(rig.dir.file("VideoKept")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{KeptVideos::fileName(rig.sketch, KeptKind::cropped)}) << "the old video is gone";
}

// Following the link would let the app's clean-up loose on a folder of the user's. The files there
// include names that match the app's own, for this sketch and for an unknown one, so only the
// refusal of the link itself can save them.
TEST(VideoCaptureKept, AKeptFolderThatIsALinkIsRefusedAndNothingThroughItIsDeleted)
{
    Rig rig;
    TempDir outside;
    const QString stranger = uuidText(QUuid::createUuid());
    // The user's own files, some named as the app names its own.
    const QStringList files = {"wedding.mp4",
                               "notes.txt",
                               "trips/lake.mp4",
                               uuidText(rig.sketch) + ".raw.mp4",
                               uuidText(rig.sketch) + ".saved.mp4",
                               stranger + ".cropped.mp4",
                               "sorv-video-" + stranger + ".mp4",
                               ".notes.txt.0000.part"};
    for (const QString& f : files) {
        // Needed for "trips/lake.mp4", whose subfolder does not exist yet.
        QDir().mkpath(QFileInfo(outside.file(f)).path());
        writeFile(outside.file(f), "mine");
    }
    const QString kept = rig.dir.file("VideoKept");
    // Made before the first capture, while the name is still free; with a real folder already
    // there the link could not be created.
    ASSERT_TRUE(QFile::link(outside.path(), kept));

    // At launch, then a capture (its start clears the kept folder) to its end.
    rig.capture->restoreKept({rig.sketch});
    EXPECT_FALSE(rig.capture->kept());
    ASSERT_FALSE(rig.start(rig.sketch));
    EXPECT_FALSE(rig.recorder->capturePath.startsWith(kept + "/")) << "the capture is written somewhere of our own";
    rig.stop();
    ASSERT_TRUE(rig.capture->kept());
    EXPECT_FALSE(rig.capture->kept()->path.startsWith(kept + "/"));
    // Deletes once more, now by the user's wish, so that the checks below cover this path as well
    // as the launch and the start.
    rig.capture->discard();

    for (const QString& f : files)
        EXPECT_EQ(readFile(outside.file(f)), QByteArray("mine")) << f.toStdString();
    // Eight names at the top level: seven files and the folder "trips". One more would mean that
    // something was written through the link; Hidden is needed to count ".notes.txt.0000.part".
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 8);
    // The link is the user's too: it is neither removed nor replaced by a real folder.
    EXPECT_TRUE(Folders::isLink(kept));
}

TEST(VideoCaptureQuit, QuittingStopsARunningCaptureAndWaitsForItsCrop)
{
    Rig rig;
    ASSERT_FALSE(rig.start(rig.sketch));
    // Called while still recording and with no stop before it. It has to stop, crop and wait by
    // itself, since the test runs no event loop of its own and looks at the result right after.
    EXPECT_TRUE(rig.capture->finishForQuit(5000));
    EXPECT_FALSE(rig.capture->isRecording());
    EXPECT_FALSE(rig.capture->isProcessing());
    ASSERT_TRUE(rig.capture->kept());
    EXPECT_TRUE(rig.capture->kept()->cropped);
}
