// One recording screen's side of the screen video, over the app's real VideoCapture with a
// scripted recorder and crop: the export panel's START and its refusals (the 0.35 s hand-over in
// virtual time), the stop with what the card reads at each step, the share sheet that opens by
// itself and what closing it tells the capture, the card's buttons, the notice's tap, and a
// screen that was left.

#include "screens/video/video_screen_controller.h"

#include "capture_rig.h"
#include "support/patience.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <QTest>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;
using namespace std::chrono_literals;

namespace {

// Takes the place of one recording screen: the controller's service callbacks only write down what
// they were asked, so a test can check which calls came and in what order. Several of these can
// share one rig, and so one capture, each with a sketch id of its own. The rig has to outlive
// them, and since the callbacks hold this object's address, it must not be moved after
// construction.
struct Screen {
    CaptureRig& rig;
    QUuid sketch = QUuid::createUuid();
    QStringList sheets; // "present X" and "close X", in order
    QList<std::pair<std::string, std::string>> logged;
    int foldersShown = 0;
    std::unique_ptr<VideoScreenController> video;

    explicit Screen(CaptureRig& r) : rig(r)
    {
        VideoScreenController::Services s;
        s.capture = rig.capture.get();
        // Delays run on the rig's scheduler, so a delayed action waits until the test advances
        // that clock; real waiting never triggers it.
        s.after = [this](std::chrono::milliseconds delay, std::function<void()> action) {
            rig.scheduler.schedule(delay, std::move(action));
        };
        // Nothing is really presented. A test that wants the sheet closed by the user has to call
        // sheetClosed itself.
        s.present = [this](const QString& sheet) { sheets << "present " + sheet; };
        // Reads the video member when called, not when created, which is why it can be set up
        // before the controller exists. The entry is added first because sheetClosed runs the
        // controller again from within its own close request.
        s.close = [this](const QString& sheet) {
            sheets << "close " + sheet;
            // The screen reports every closing of a sheet that was up.
            if (sheet == VideoScreenController::kShareSheet)
                video->sheetClosed(sheet);
        };
        s.showVideosFolder = [this] { ++foldersShown; };
        s.log = [this](std::string_view e, const std::string& d) { logged.append({std::string(e), d}); };
        video = std::make_unique<VideoScreenController>(sketch, std::move(s));
        // This size comes back later as the crop rectangle and the screen width and height in the
        // crop request.
        video->setWindowSize(QSizeF(1180, 820));
    }

    // Both strings must match exactly; a detail that only contains the text does not count.
    bool loggedLine(const std::string& event, const std::string& detail) const
    {
        return logged.contains(std::pair{event, detail});
    }
    // A failed ASSERT returns from this helper only, so the calling test carries on to its next
    // line.
    void startRecording()
    {
        video->start();
        ASSERT_TRUE(rig.capture->isRecording());
    }
};

TEST(VideoScreen, StartWithTheDefaultsRecordsWithoutTheMicrophoneAndTheUIRowHidesTheChrome)
{
    CaptureRig rig;
    Screen screen(rig);
    // In row order: UI (0 FULL, 1 MINIMAL, 2 HIDDEN), MIC (0 off, 1 on), SAVE (0 off, 1 on). The
    // defaults are therefore FULL, off and on.
    EXPECT_EQ(screen.video->videoSettings(), (QVariantList{0, 0, 1}));
    EXPECT_FALSE(screen.video->panelLineDanger());
    screen.startRecording();
    // Comparing the whole list also proves that the start presented nothing.
    EXPECT_EQ(screen.sheets, QStringList{"close videoConfig"});
    EXPECT_FALSE(rig.recorder->lastMicrophone);
    EXPECT_TRUE(screen.loggedLine("video.capture.start", "ui=0 mic=0"));
    EXPECT_TRUE(screen.video->ownsCapture());
    EXPECT_TRUE(screen.video->isRecording());
    EXPECT_TRUE(screen.video->stopControlShown());
    EXPECT_TRUE(screen.video->navigationBarShown());
    EXPECT_FALSE(screen.video->cardShown()) << "no card while recording";

    // The UI row acts while the capture records.
    QSignalSpy chrome(screen.video.get(), &VideoScreenController::chromeChanged);
    screen.video->setVideoSetting(0, 2);
    EXPECT_FALSE(screen.video->navigationBarShown());
    EXPECT_EQ(screen.video->bottomChrome(), "none");
    EXPECT_EQ(chrome.size(), 1);
    screen.video->setVideoSetting(0, 2);
    EXPECT_EQ(chrome.size(), 1) << "the same value notifies nobody";

    // The chrome comes back the moment the stop begins.
    screen.video->stopForExit();
    // The UI row still holds 2 here: the hidden state applies only while the capture records, so
    // the stop alone restores the bar without touching the setting.
    EXPECT_TRUE(screen.video->navigationBarShown());
    EXPECT_FALSE(screen.video->stopControlShown());
    EXPECT_TRUE(screen.video->isProcessing());
    EXPECT_EQ(screen.video->cardTitle(), "STOPPING CAPTURE…");
    // Plays the rest of the stop to its end, so that no capture work is still running when the rig
    // goes out of scope.
    rig.recorder->finishStop();
    rig.crop->release();
    // Waits in real time with the event loop running, unlike the scheduler's virtual clock,
    // because the end of the processing arrives through events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.capture->isProcessing(); }, kPatienceMs));
}

TEST(VideoScreen, MicOnIsSetBeforeTheStart)
{
    CaptureRig rig;
    Screen screen(rig);
    // Has to come before the start: the recorder's microphone flag is checked as the value it was
    // started with.
    screen.video->setVideoSetting(1, 1);
    screen.startRecording();
    EXPECT_TRUE(rig.recorder->lastMicrophone);
    EXPECT_TRUE(rig.capture->includeMicrophone());
    EXPECT_TRUE(screen.loggedLine("video.capture.start", "ui=0 mic=1"));
}

TEST(VideoScreen, ARefusedStartBringsThePanelBackAfterTheHandOverWithItsReason)
{
    CaptureRig rig;
    Screen other(rig);
    // Takes the capture both screens share, so the next screen's start is bound to be refused.
    other.startRecording();
    Screen screen(rig);
    EXPECT_FALSE(screen.video->ownsCapture());
    EXPECT_FALSE(screen.video->stopControlShown()) << "another sketch's capture";
    screen.video->start();
    // The panel closes on a refused start as well; it is the delayed present below that brings it
    // back with the reason.
    EXPECT_EQ(screen.sheets, QStringList{"close videoConfig"});
    EXPECT_EQ(screen.video->panelLine(), "DIDN'T START — Already recording.");
    EXPECT_TRUE(screen.video->panelLineDanger());
    EXPECT_TRUE(screen.loggedLine("video.capture.start.fail", "Already recording."));
    // Checks the edge of the 350 ms hand-over: at 349 ms the list still holds just the close, and
    // one more millisecond adds the present.
    rig.scheduler.advance(349ms);
    EXPECT_EQ(screen.sheets.size(), 1);
    rig.scheduler.advance(1ms);
    EXPECT_EQ(screen.sheets.last(), "present videoConfig");

    // Opened again through "→ VIDEO" or the settings: the caption, not the old reason.
    screen.video->openExportPanel();
    // The reason is dropped at once, before the hand-over has run, so the panel cannot open with
    // the old line.
    EXPECT_FALSE(screen.video->panelLineDanger());
    EXPECT_TRUE(screen.video->panelLine().startsWith("recording starts the moment you hit START"));
    rig.scheduler.advance(350ms);
    EXPECT_EQ(screen.sheets.last(), "present videoConfig");

    // While the last video is still cropping.
    other.video->stopForExit();
    rig.recorder->finishStop();
    // A progress value means the recorder has finished and the crop is under way. The crop is held
    // until release, so the start below meets a capture that is processing, not recording, and
    // gets the other reason.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.capture->progress().has_value(); }, kPatienceMs));
    screen.video->start();
    EXPECT_EQ(screen.video->panelLine(), "DIDN'T START — the last video is still finishing. give it a moment");
    rig.crop->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.capture->isProcessing(); }, kPatienceMs));
}

TEST(VideoScreen, AStopWithSaveOnReadsEachStepThenOpensTheShareSheetWithTheNoticeOverIt)
{
    CaptureRig rig;
    Screen screen(rig);
    screen.startRecording();
    screen.video->stopForExit();
    EXPECT_EQ(screen.video->cardForm(), "processing");
    EXPECT_EQ(screen.video->cardTitle(), "STOPPING CAPTURE…");
    EXPECT_EQ(screen.video->cardPercent(), "");
    // While the recorder stops there is no progress yet, so the fraction is an invalid QVariant,
    // which differs from a bar at 0.
    EXPECT_FALSE(screen.video->cardBarFraction().isValid());

    rig.recorder->finishStop();
    // The percentage is cut, not rounded: the fraction 0.456 is 45.6 percent and reads 45%, while
    // the bar keeps the full 0.456.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.video->cardPercent() == "45%"; }, kPatienceMs));
    EXPECT_EQ(screen.video->cardTitle(), "CROPPING VIDEO…");
    EXPECT_DOUBLE_EQ(screen.video->cardBarFraction().toDouble(), 0.456);
    // The whole window is kept.
    EXPECT_EQ(rig.crop->request().rect, QRectF(0, 0, 1180, 820));
    EXPECT_EQ(rig.crop->request().screenWidth, 1180);
    EXPECT_EQ(rig.crop->request().screenHeight, 820);

    rig.crop->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.capture->isProcessing(); }, kPatienceMs));
    ASSERT_TRUE(rig.capture->exportedPath());
    // Copied now because closing the sheet clears exportedPath, and the path is needed afterwards
    // to check that the file is gone.
    const QString saved = *rig.capture->exportedPath();
    EXPECT_FALSE(screen.video->cardShown()) << "saved to the Videos folder: nothing kept";
    EXPECT_EQ(screen.sheets.last(), "present videoShare");
    // The sheet hands out the user's own copy in the Videos folder.
    const QString copy = rig.dir.file("Videos/Idea.mp4");
    EXPECT_EQ(screen.video->videoShareUrls(), QList<QUrl>{QUrl::fromLocalFile(copy)});
    EXPECT_TRUE(rig.capture->noticeCovered());
    EXPECT_TRUE(screen.video->noticeShown());
    EXPECT_EQ(screen.video->noticeKicker(), "VIDEO");
    EXPECT_EQ(screen.video->noticeLine(), "SAVED TO VIDEOS");
    EXPECT_TRUE(screen.loggedLine("video.capture.stop", "ok"));

    // Closing the sheet deletes the private file its copy was made from, whatever it handed out,
    // and never the copy.
    screen.video->shareHandedOut();
    screen.video->sheetClosed(VideoScreenController::kShareSheet);
    EXPECT_TRUE(screen.video->videoShareUrls().isEmpty());
    EXPECT_FALSE(rig.capture->noticeCovered());
    EXPECT_FALSE(QFileInfo::exists(saved));
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_FALSE(rig.capture->exportedPath());
}

TEST(VideoScreen, AKeptVideoSurvivesACancelledShareAndGoesWithACompletedOne)
{
    CaptureRig rig;
    Screen screen(rig);
    screen.video->setVideoSetting(2, 0);
    screen.startRecording();
    screen.video->stopForExit();
    rig.recorder->finishStop();
    rig.crop->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.capture->isProcessing(); }, kPatienceMs));
    EXPECT_FALSE(screen.video->noticeShown()) << "SAVE is read at the stop";
    ASSERT_TRUE(screen.video->cardShown());
    EXPECT_EQ(screen.video->cardTitle(), "VIDEO READY");
    EXPECT_EQ(screen.video->cardShareLabel(), "SHARE");
    EXPECT_EQ(screen.sheets.last(), "present videoShare");
    const QString kept = rig.capture->kept()->path;

    // Closed with no shareCompleted before it, which counts as cancelled: the kept file and its
    // card stay.
    screen.video->sheetClosed(VideoScreenController::kShareSheet);
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_EQ(screen.video->cardTitle(), "VIDEO READY");

    // The sheet shows a second name of the kept video; not handed out, it goes with the sheet.
    screen.video->share();
    EXPECT_EQ(screen.sheets.last(), "present videoShare");
    ASSERT_EQ(screen.video->videoShareUrls().size(), 1);
    const QString shown = screen.video->videoShareUrls().front().toLocalFile();
    // In a folder of its own beside the kept video, under the name its copy would have.
    const QString shownFolder = QFileInfo(shown).absolutePath();
    // Going up one folder from the shown file's own folder must give the kept video's folder: with
    // D/kept.mp4 and D/x/name.mp4, both sides are D.
    EXPECT_EQ(QFileInfo(shownFolder).absolutePath(), QFileInfo(kept).absolutePath());
    EXPECT_EQ(readFile(shown), readFile(kept));
    // No sheetClosed call is needed after this one: the controller asks for the close, and the
    // fixture's close callback reports it back. Being completed, the share takes the kept video,
    // the shown file and its folder with it.
    screen.video->shareCompleted();
    EXPECT_EQ(screen.sheets.last(), "close videoShare");
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_FALSE(QFileInfo::exists(shown));
    EXPECT_FALSE(QFileInfo::exists(shownFolder));
    EXPECT_FALSE(screen.video->cardShown());
}

TEST(VideoScreen, AFailedCropKeepsTheUncroppedRecordingAndOpensNoSheet)
{
    CaptureRig rig;
    Screen screen(rig);
    // Set before the recording; it takes effect when the crop runs, so the start and the stop
    // still succeed.
    rig.crop->failure = CaptureError::exportFailed(QStringLiteral("no video track"));
    screen.startRecording();
    screen.video->stopForExit();
    rig.recorder->finishStop();
    rig.crop->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.capture->isProcessing(); }, kPatienceMs));
    EXPECT_EQ(screen.video->cardTitle(), "VIDEO NOT CROPPED");
    EXPECT_TRUE(screen.video->cardTitleDanger());
    EXPECT_EQ(screen.video->cardLine(), "Video export failed: no video track — the full-window recording is kept.");
    EXPECT_EQ(screen.video->cardShareLabel(), "SHARE UNCROPPED");
    EXPECT_FALSE(screen.sheets.contains("present videoShare"));
    // The stop logs the bare error text, without the ending the card adds about the kept
    // recording.
    EXPECT_TRUE(screen.loggedLine("video.capture.stop", "Video export failed: no video track"));

    const QString kept = rig.capture->kept()->path;
    screen.video->dismissCard();
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_FALSE(screen.video->cardShown());
}

TEST(VideoScreen, ARecorderThatFailsToStopLeavesTheErrorCardWhoseCloseChangesNothingElse)
{
    CaptureRig rig;
    Screen screen(rig);
    screen.startRecording();
    // The crop is never released in this test, yet processing ends: a failed stop finishes without
    // waiting for a crop.
    rig.recorder->stopError = QStringLiteral("the encoder stopped");
    screen.video->stopForExit();
    rig.recorder->finishStop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.capture->isProcessing(); }, kPatienceMs));
    EXPECT_EQ(screen.video->cardForm(), "error");
    EXPECT_EQ(screen.video->cardTitle(), "VIDEO DIDN'T SAVE");
    EXPECT_EQ(screen.video->cardLine(), "the encoder stopped");
    EXPECT_EQ(screen.video->cardDismissLabel(), "CLOSE");
    screen.video->dismissCard();
    EXPECT_FALSE(screen.video->cardShown());
    EXPECT_FALSE(rig.capture->lastError());
    // Dismissing clears the error but not the ownership; the capture still belongs to this sketch.
    EXPECT_EQ(rig.capture->owner(), screen.sketch);
}

TEST(VideoScreen, ANoticeThatCouldntWriteShowsTheFolderWhenTappedOthersOnlyGo)
{
    CaptureRig rig;
    for (const VideosFolderSave outcome : {VideosFolderSave::accessOff, VideosFolderSave::failed}) {
        // A new screen and sketch for each outcome over the same rig, so each pass has to leave
        // the capture free for the next start.
        Screen screen(rig);
        rig.photos = outcome;
        screen.startRecording();
        screen.video->stopForExit();
        rig.recorder->finishStop();
        rig.crop->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.capture->isProcessing(); }, kPatienceMs));
        ASSERT_TRUE(screen.video->noticeShown());
        EXPECT_EQ(screen.video->noticeKicker(), "NOT SAVED");
        EXPECT_TRUE(screen.video->noticeDanger());
        screen.video->tapNotice();
        EXPECT_FALSE(screen.video->noticeShown());
        // The tap removes the notice in both cases, but only accessOff also opens the folder: one
        // call there, none for failed.
        EXPECT_EQ(screen.foldersShown, outcome == VideosFolderSave::accessOff ? 1 : 0);
        // The tapped notice's timer clears nothing later.
        rig.scheduler.advance(10s);
        EXPECT_FALSE(rig.capture->notice());
        // Ends this pass's share sheet before its screen is destroyed and the next one starts
        // recording.
        screen.video->sheetClosed(VideoScreenController::kShareSheet);
    }
}

TEST(VideoScreen, LeavingWhileRecordingStopsAndAVideoThatFinishesLaterOpensNoSheet)
{
    CaptureRig rig;
    auto screen = std::make_unique<Screen>(rig);
    screen->startRecording();
    screen->video->screenLeft();
    EXPECT_FALSE(rig.capture->isRecording());
    EXPECT_TRUE(rig.capture->isProcessing());
    rig.recorder->finishStop();
    rig.crop->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.capture->isProcessing(); }, kPatienceMs));
    // The video is still finished and exported after the screen was left; only the sheet and the
    // covering of the notice are left out.
    EXPECT_TRUE(rig.capture->exportedPath());
    EXPECT_FALSE(screen->sheets.contains("present videoShare"));
    EXPECT_FALSE(rig.capture->noticeCovered());
}

TEST(VideoScreen, LeavingWithTheShareSheetUpReportsAShareNotCompleted)
{
    CaptureRig rig;
    Screen screen(rig);
    screen.video->setVideoSetting(2, 0);
    screen.startRecording();
    screen.video->stopForExit();
    rig.recorder->finishStop();
    rig.crop->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.capture->isProcessing(); }, kPatienceMs));
    ASSERT_FALSE(screen.video->videoShareUrls().isEmpty());
    // Read before leaving, so the check below looks for the same file whatever the capture then
    // reports.
    const QString kept = rig.capture->kept()->path;
    screen.video->screenLeft();
    EXPECT_TRUE(screen.video->videoShareUrls().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(kept)) << "not completed: the kept video stays";
    EXPECT_FALSE(rig.capture->noticeCovered());
}

TEST(VideoScreen, AnotherSketchsVideoNeverShowsHere)
{
    CaptureRig rig;
    Screen other(rig);
    // Created before the recording starts, so it is there for every change of the shared capture
    // and must ignore them all.
    Screen screen(rig);
    other.video->setVideoSetting(2, 0);
    other.startRecording();
    other.video->stopForExit();
    EXPECT_FALSE(screen.video->cardShown());
    rig.recorder->finishStop();
    rig.crop->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.capture->isProcessing(); }, kPatienceMs));
    EXPECT_TRUE(other.video->cardShown());
    EXPECT_FALSE(screen.video->cardShown());
    // Not even a close was requested: this screen's controller called neither sheet service during
    // the other's whole run.
    EXPECT_TRUE(screen.sheets.isEmpty());
}

} // namespace
