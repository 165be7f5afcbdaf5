// The screen video's views offscreen: every file loads without a warning; each view drawn in the
// states that matter (build/screenshots/video-*.png, gear-shift-panel.png); and the whole flow
// on the real recording screen through synthetic input: the settings' EXPORT VIDEO, START on the
// gear shift, the red stop control, the card while the recording stops and crops, and the share
// sheet that opens with the finished video. The capture is the app's real VideoCapture over a
// scripted recorder and crop (the real recorder has its own tests); time is virtual.

#include "capture_rig.h"
#include "screens/recording/screen_fixture.h"
#include "screens/recording/screen_view.h"
#include "screens/share/share_controller.h"
#include "screens/video/video_pullout_model.h"
#include "screens/video/video_screen_controller.h"
#include "support/patience.h"
#include "support/qml_items.h"

#include <QQmlContext>

#include <QTest>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;
using namespace std::chrono_literals;

namespace {

// A view of the screen video (the kit's pull-out column among them), or the test's harness.
QUrl videoFile(const QString& name)
{
    registerScreenQml();
    if (name == "SorvPulloutColumn.qml")
        return qmlFile("Sorv.Kit", "screens/video", name);
    return qmlFile("Sorv.VideoScreen", "screens/video", name);
}

// Scrolls the settings' list until `item` lies inside a window `height` tall.
void scrollIntoView(QQuickItem* item, double height)
{
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->inherits("QQuickFlickable"))
            continue;
        const double y = item->mapToItem(up->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        up->setProperty("contentY", std::max(0.0, y - height / 2));
        QCoreApplication::processEvents();
        return;
    }
}

void savePicture(QQuickWindow& window, const QString& name)
{
    QTest::qWait(300); // fades and slides settle
    const QString out = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(out);
    const QImage shot = window.grabWindow();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(out + "/" + name + ".png"));
}

// One view of the harness, bound to a screen's video side over the rig's capture.
struct Harness {
    CaptureRig& rig;
    QUuid sketch = QUuid::createUuid();
    std::unique_ptr<VideoScreenController> video;
    std::unique_ptr<VideoPulloutModel> pullout;
    QQuickView view;

    Harness(CaptureRig& r, const QString& piece) : rig(r)
    {
        VideoScreenController::Services s;
        s.capture = rig.capture.get();
        video = std::make_unique<VideoScreenController>(sketch, std::move(s));
        video->setWindowSize(QSizeF(1180, 820));
        pullout = std::make_unique<VideoPulloutModel>(*rig.capture, [] {});
        pullout->setOnScreen(QUuid::createUuid());
        view.setResizeMode(QQuickView::SizeViewToRootObject);
        view.setInitialProperties({{"piece", piece},
                                   {"video", QVariant::fromValue<QObject*>(video.get())},
                                   {"pullouts", QVariant::fromValue(QVariantList{QVariant::fromValue<QObject*>(pullout.get())})}});
        view.setSource(videoFile("VideoHarness.qml"));
        view.show();
    }

    void recordAndStop(bool save)
    {
        video->setVideoSetting(2, save ? 1 : 0);
        video->start();
        ASSERT_TRUE(rig.capture->isRecording());
        video->stopForExit();
        rig.recorder->finishStop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.capture->progress().has_value(); }, kPatienceMs));
    }
    void finishCrop()
    {
        rig.crop->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.capture->isProcessing(); }, kPatienceMs));
    }
};

TEST(VideoQml, EveryFileLoadsWithoutWarnings)
{
    QQmlEngine engine;
    for (const char* name : {"ExportVideoPanel.qml", "GearShiftPanel.qml", "VideoStatusCard.qml", "VideoNoticeTab.qml",
                             "VideoShareSheet.qml", "VideoStopControl.qml", "SorvPulloutColumn.qml",
                             "VideoHarness.qml"}) {
        SCOPED_TRACE(name);
        const QmlCreation made = createQml(engine, videoFile(name));
        EXPECT_TRUE(made.object) << made.error.toStdString();
        EXPECT_TRUE(made.warnings.isEmpty()) << made.warnings.join('\n').toStdString();
    }
}

TEST(VideoQml, PicturesOfThePanelTheGearShiftTheCardsTheShareSheetAndThePullOut)
{
    {
        CaptureRig rig;
        Harness panel(rig, "panel");
        savePicture(panel.view, "video-export-panel");
        Harness gear(rig, "gear");
        // A finger on MIC, pushed right: MIC is focused and ON.
        QTest::mousePress(&gear.view, Qt::LeftButton, {}, QPoint(20 + 120, 20 + 100));
        QTest::mouseMove(&gear.view, QPoint(20 + 170, 20 + 100));
        QTest::mouseRelease(&gear.view, Qt::LeftButton, {}, QPoint(20 + 170, 20 + 100));
        EXPECT_EQ(gear.video->settings()[1], 1);
        savePicture(gear.view, "gear-shift-panel");
    }
    {
        CaptureRig rig;
        Harness card(rig, "card");
        Harness column(rig, "column");
        card.recordAndStop(false);
        savePicture(card.view, "video-card-cropping");
        savePicture(column.view, "video-pullout-cropping");
        card.finishCrop();
        EXPECT_EQ(card.video->cardTitle(), "VIDEO READY");
        savePicture(card.view, "video-card-kept");
        savePicture(column.view, "video-pullout-kept");
    }
    {
        CaptureRig rig;
        rig.crop->failure = CaptureError::exportFailed(QStringLiteral("no video track"));
        Harness card(rig, "card");
        card.recordAndStop(false);
        card.finishCrop();
        EXPECT_EQ(card.video->cardTitle(), "VIDEO NOT CROPPED");
        savePicture(card.view, "video-card-not-cropped");
    }
    {
        CaptureRig rig;
        Harness share(rig, "share");
        share.recordAndStop(true);
        share.finishCrop();
        ASSERT_FALSE(share.video->videoShareUrls().isEmpty());
        EXPECT_TRUE(share.video->noticeShown());
        savePicture(share.view, "video-share-sheet-alone");
    }
}

// With a mouse and a keyboard: a click on a state chooses it, and the panel it focuses takes Left
// and Right for the focused row and Up and Down for the focus.
TEST(VideoQml, AClickOnTheGearShiftChoosesAStateAndTheKeysMoveIt)
{
    CaptureRig rig;
    Harness gear(rig, "gear");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gear.view));
    const auto click = [&](const char* state) {
        QQuickItem* item = withProperty(gear.view.rootObject(), "text", QString::fromLatin1(state));
        ASSERT_TRUE(item) << state;
        QTest::mouseClick(&gear.view, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        QCoreApplication::processEvents();
    };
    const auto settings = [&] { return gear.video->settings(); };
    ASSERT_EQ(settings(), (std::array<int, 3>{0, 0, 1}));
    ASSERT_NO_FATAL_FAILURE(click("HIDDEN"));
    EXPECT_EQ(settings(), (std::array<int, 3>{2, 0, 1}));
    ASSERT_NO_FATAL_FAILURE(click("MINIMAL"));
    EXPECT_EQ(settings(), (std::array<int, 3>{1, 0, 1}));
    ASSERT_NO_FATAL_FAILURE(click("ON")); // MIC's, the first ON
    EXPECT_EQ(settings(), (std::array<int, 3>{1, 1, 1}));

    QTest::keyClick(&gear.view, Qt::Key_Left);
    EXPECT_EQ(settings(), (std::array<int, 3>{1, 0, 1}));
    QTest::keyClick(&gear.view, Qt::Key_Up);
    QTest::keyClick(&gear.view, Qt::Key_Left);
    EXPECT_EQ(settings(), (std::array<int, 3>{0, 0, 1}));
    QTest::keyClick(&gear.view, Qt::Key_Down);
    QTest::keyClick(&gear.view, Qt::Key_Down);
    QTest::keyClick(&gear.view, Qt::Key_Left);
    EXPECT_EQ(settings(), (std::array<int, 3>{0, 0, 0}));
    savePicture(gear.view, "gear-shift-panel-focused");
}

TEST(VideoWiring, ShareTargetsVideoOpensThePanelAfterTheHandOverWithTheCaptionAndLeavingDropsIt)
{
    CaptureRig rig;
    ScreenFixture fixture;
    fixture.video = rig.capture.get();
    RecordingScreenController& screen = fixture.open(ScreenFixture::newSketch());
    // A refused start left its reason.
    rig.capture->start(QUuid::createUuid());
    ASSERT_TRUE(rig.capture->isRecording());
    screen.video().start();
    ASSERT_TRUE(screen.video().panelLineDanger());
    fixture.time.advance(350ms);
    screen.sheets().dismiss();

    screen.share().pickVideo();
    EXPECT_FALSE(screen.video().panelLineDanger()) << "the caption, not the old reason";
    fixture.time.advance(349ms);
    EXPECT_EQ(screen.sheets().presentedSheet(), "");
    fixture.time.advance(1ms);
    EXPECT_EQ(screen.sheets().presentedSheet(), "videoConfig");
    screen.sheets().dismiss();

    // A hand-over still pending when the screen is left shows nothing.
    screen.share().pickVideo();
    screen.exitCommit();
    fixture.time.advance(1s);
    EXPECT_EQ(screen.sheets().presentedSheet(), "");
}

TEST(VideoQml, SettingsExportVideoStartStopCropThenTheShareSheet)
{
    CaptureRig rig;
    ScreenFixture fixture;
    fixture.video = rig.capture.get();
    RecordingScreenController& screen = fixture.open(ScreenFixture::newSketch());
    ScreenView view(screen, QSize(1180, 900));
    ASSERT_TRUE(view.root);

    // The settings, then EXPORT VIDEO: the settings close, the panel opens 0.35 s later.
    ASSERT_TRUE(view.click("topBar.sessionSettings"));
    QQuickItem* exportRow = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (exportRow = withProperty(view.root, "title", QStringLiteral("EXPORT VIDEO"))) != nullptr; },
        kPatienceMs));
    scrollIntoView(exportRow, view.view.height());
    view.tap(exportRow);
    EXPECT_FALSE(screen.sheets().sessionSettingsShown());
    fixture.time.advance(349ms);
    EXPECT_NE(screen.sheets().presentedSheet(), "videoConfig");
    fixture.time.advance(1ms);
    EXPECT_EQ(screen.sheets().presentedSheet(), "videoConfig");
    // The settings panel's fade, which the hand-over waits out in real time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shows("exportVideoPanel"); }, kPatienceMs));

    // START, clicked on the gear shift's button: the panel closes and the capture records, with
    // the UI row, MIC and SAVE as they were (FULL, OFF, ON), and no row shifted by the click.
    ASSERT_TRUE(view.click("gearAction"));
    EXPECT_EQ(screen.sheets().presentedSheet(), "");
    ASSERT_TRUE(rig.capture->isRecording());
    EXPECT_EQ(screen.video().settings(), (std::array<int, 3>{0, 0, 1}));
    EXPECT_FALSE(rig.recorder->lastMicrophone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shows("videoStopControl"); }, kPatienceMs));
    view.shoot("video-recording");

    // The red square stops it: the card says so, then crops with its percentage.
    ASSERT_TRUE(view.click("videoStopControl"));
    EXPECT_FALSE(rig.capture->isRecording());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shows("videoStatusCard"); }, kPatienceMs));
    EXPECT_FALSE(view.shows("videoStopControl"));
    EXPECT_EQ(view.find("videoCardTitle")->property("text").toString(), "STOPPING CAPTURE…");
    rig.recorder->finishStop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("videoCardPercent")->property("text").toString() == "45%"; }, kPatienceMs));
    EXPECT_EQ(view.find("videoCardTitle")->property("text").toString(), "CROPPING VIDEO…");
    view.shoot("video-cropping");

    // Cropped and saved to the Videos folder: the share sheet opens with the file, its notice
    // tab over it.
    rig.crop->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.sheets().presentedSheet() == "videoShare"; }, kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shows("videoShareSheet"); }, kPatienceMs));
    EXPECT_EQ(screen.video().videoShareUrls(), QList<QUrl>{QUrl::fromLocalFile(rig.dir.file("Videos/Idea.mp4"))});
    ASSERT_TRUE(view.shows("videoNoticeTab"));
    EXPECT_TRUE(rig.capture->noticeCovered());
    view.shoot("video-share-sheet");

    // Closing it reports a share that was not completed; the saved copy's temporary goes.
    const QString exported = *rig.capture->exportedPath();
    // The share sheet's own close button (the settings' sheet may still be on its way out).
    QQuickItem* close = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem* sheet = view.find("videoShareSheet");
            close = sheet ? ScreenView::findVisual(sheet, "sheetCloseButton") : nullptr;
            return close && close->isVisible();
        },
        kPatienceMs));
    view.tap(close);
    EXPECT_EQ(screen.sheets().presentedSheet(), "");
    EXPECT_FALSE(QFileInfo::exists(exported));
    EXPECT_FALSE(rig.capture->noticeCovered());
}

} // namespace

namespace {

TEST(VideoQml, UIHiddenLeavesOnlyTheCanvasWhileRecordingAndTheChromeComesBackAtTheStop)
{
    CaptureRig rig;
    ScreenFixture fixture;
    fixture.video = rig.capture.get();
    RecordingScreenController& screen = fixture.open(ScreenFixture::newSketch());
    ScreenView view(screen, QSize(1180, 820));
    ASSERT_TRUE(view.root);
    const QStringList chrome{"topBarSlot", "transportBarSlot", "bottomBarSlot"};
    for (const QString& slot : chrome)
        EXPECT_TRUE(view.shows(slot)) << slot.toStdString();

    screen.video().setVideoSetting(0, 2);
    screen.video().start();
    ASSERT_TRUE(rig.capture->isRecording());
    QCoreApplication::processEvents();
    for (const QString& slot : chrome)
        EXPECT_FALSE(view.shows(slot)) << slot.toStdString();
    EXPECT_TRUE(view.shows("videoStopControl"));
    EXPECT_EQ(view.find("canvasHostSlot")->height(), 820);

    ASSERT_TRUE(view.click("videoStopControl"));
    for (const QString& slot : chrome)
        EXPECT_TRUE(view.shows(slot)) << slot.toStdString();
    rig.recorder->finishStop();
    rig.crop->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.capture->isProcessing(); }, kPatienceMs));
}

TEST(VideoQml, TheStatusStackMovesDownWhileThisSketchsVideoRecordsAndNeverCoversTheStopControl)
{
    // A compact window and a wide one; with the bar kept (FULL) and with the interface hidden.
    for (const auto& [size, ui] : {std::pair{QSize(390, 844), 0}, std::pair{QSize(390, 844), 2},
                                   std::pair{QSize(1180, 820), 0}}) {
        SCOPED_TRACE(testing::Message() << size.width() << " UI " << ui);
        CaptureRig rig;
        ScreenFixture fixture;
        fixture.video = rig.capture.get();
        RecordingScreenController& screen = fixture.open(ScreenFixture::newSketch());
        ScreenView view(screen, size);
        ASSERT_TRUE(view.root);
        QQuickItem* stack = view.find("statusSlot");
        ASSERT_TRUE(stack);
        EXPECT_EQ(stack->y(), 64);

        screen.video().setVideoSetting(0, ui);
        screen.video().start();
        ASSERT_TRUE(rig.capture->isRecording());
        ASSERT_TRUE(view.shows("videoStopControl"));
        QQuickItem* stop = view.find("videoStopControl");
        const auto stopBottom = [&] { return stop->mapRectToScene(QRectF(0, 0, stop->width(), stop->height())).bottom(); };
        const auto stackTop = [&] { return stack->mapRectToScene(QRectF(0, 0, stack->width(), 1.0)).top(); };
        // The stack eases down over 0.2 s; a busy machine draws the easing late.
        EXPECT_TRUE(QTest::qWaitFor([&] { return stack->y() >= 104 && stackTop() > stopBottom(); }, kPatienceMs))
            << "the stack at " << stack->y() << ", under the stop control";
        if (ui == 2) { // nothing above it but the stop control
            EXPECT_TRUE(QTest::qWaitFor([&] { return stack->y() == 104; }, kPatienceMs)) << stack->y();
        }

        // Stopped: back up to 64 once the stack has eased.
        ASSERT_TRUE(view.click("videoStopControl"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return stack->y() == 64; }, kPatienceMs)) << stack->y();
        rig.recorder->finishStop();
        rig.crop->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.capture->isProcessing(); }, kPatienceMs));
    }
}

} // namespace
