// The recording screen's views on a real screen controller: every file loads without a warning,
// the engine card follows the engine and the takes, the sheet host shows one sheet and Escape
// or its close button closes it with one haptic, the clear confirmation and the sibling-app alert answer their buttons. Renders
// build/screenshots/recording-*.png.
#include "screen_fixture.h"

#include "audio/input_fx_chain.h"
#include "screen_view.h"
#include "screens/recording/canvas/recording_canvas.h"
#include "screens/share/share_controller.h"
#include "support/frames.h"
#include "support/patience.h"
#include "support/qml_items.h"
#include "support/qml_warnings.h"
#include "support/temp_dir.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

using namespace sorv;
using namespace sorv::test;

namespace {

struct ScreenQml : ::testing::Test {
    static inline Haptics* haptics = nullptr;

    static void SetUpTestSuite() { haptics = &screenQmlHaptics(); }
    static QUrl file(const QString& name) { return screenQmlFile(name); }
};

} // namespace

TEST_F(ScreenQml, EveryFileLoadsWithoutWarnings)
{
    QQmlEngine engine;
    for (const char* name : {"RecordingScreen.qml", "RecordingStatusStack.qml", "RecordingDialog.qml"}) {
        SCOPED_TRACE(name);
        const QmlCreation created = createQml(engine, file(name));
        EXPECT_TRUE(created.object) << created.error.toStdString();
        EXPECT_TRUE(created.warnings.isEmpty()) << created.warnings.join("\n").toStdString();
    }
}

TEST_F(ScreenQml, TheEngineCardFollowsTheEngineAndTheTakes)
{
    ScreenFixture fx;
    for (int i = 0; i < 6; ++i)
        fx.device->openStatuses.push_back(AudioDeviceStatus::busy);
    RecordingScreenController& screen = fx.open(ScreenFixture::newSketch());
    QmlWarnings warnings;
    ScreenView v(screen, {420, 520});
    ASSERT_TRUE(v.root) << v.view.errors().value(0).toString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v.view));
    QQuickItem* card = v.find("engineCard");
    QQuickItem* text = v.find("engineCardText");
    ASSERT_TRUE(card && text);

    ASSERT_TRUE(waitUntil([&] { return screen.engine().health() == Health::retrying(); }, kPatienceMs));
    EXPECT_EQ(text->property("text").toString(), QString::fromUtf8("WAITING FOR THE MIC\u2026"));
    v.shoot("card-waiting");
    ASSERT_TRUE(waitUntil([&] { return screen.engine().health().isDown(); }, kPatienceMs));
    EXPECT_EQ(text->property("text").toString(), QString::fromUtf8("MIC IS BUSY \u2014 ANOTHER APP HAS THE AUDIO"));
    v.shoot("card-down-busy");

    // "RETRY" brings the engine up; the take cards then show in their order.
    QTest::mouseClick(&v.view, Qt::LeftButton, {}, v.find("engineCardButton")->mapToScene({56, 18}).toPoint());
    ASSERT_TRUE(fx.waitForEngine());
    ASSERT_TRUE(waitUntil([&] { return !card->isVisible(); }, kPatienceMs));
    screen.session().take().setRecRefused(true);
    screen.session().take().setTakeCut(true);
    EXPECT_EQ(text->property("text").toString(), QString::fromUtf8("REC DIDN'T START \u2014 NOTHING WAS RECORDED"));
    v.shoot("card-refused");
    screen.status().pressEngineCardButton();
    EXPECT_EQ(text->property("text").toString(), QString::fromUtf8("THE AUDIO CUT OUT \u2014 THE TAKE STOPS THERE"));
    v.shoot("card-cut");
    screen.status().pressEngineCardButton();
    screen.status().setArmStatus(ArmStatus::micBusy);
    v.shoot("arm-mic-busy");
    EXPECT_TRUE(warnings.list().isEmpty()) << warnings.list().join("\n").toStdString();
}

// A device that fails to open says the audio won't start, with RETRY; with no audio server to
// answer, the card waits for one with a bar, since the engine starts by itself when one does.
TEST_F(ScreenQml, TheCardOfAnEngineThatDidntStartSaysWhy)
{
    struct Case {
        AudioDeviceStatus status;
        Health health;
        const char* text;
        bool button;
        const char* shot;
    };
    const Case cases[] = {
        {AudioDeviceStatus::failed, Health::down(StartFailure::failed), "THE AUDIO WON'T START", true,
         "card-down-failed"},
        {AudioDeviceStatus::noServer, Health::waitingForServer(), "WAITING FOR AN AUDIO SERVER\u2026", false,
         "card-waiting-for-server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        ScreenFixture fx;
        for (int i = 0; i < 6; ++i)
            fx.device->openStatuses.push_back(c.status);
        RecordingScreenController& screen = fx.open(ScreenFixture::newSketch());
        ScreenView v(screen, {420, 520});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&v.view));
        ASSERT_TRUE(waitUntil([&] { return screen.engine().health() == c.health; }, kPatienceMs))
            << screen.engine().health().text().toStdString();
        EXPECT_EQ(v.find("engineCardText")->property("text").toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(v.find("engineCardButton")->isVisible(), c.button);
        v.shoot(c.shot);
    }
}

TEST_F(ScreenQml, TheStatusLinesRetryRetriesByPointerAndByKeysAndTheCanvasKeepsTheRest)
{
    ScreenFixture fx;
    const SorvRecording sketch = ScreenFixture::newSketch();
    // A file where the sketch's folder goes: every save of the take fails.
    ASSERT_TRUE(writeFile(fx.store->folder(sketch.id), "in the way"));
    RecordingScreenController& screen = fx.open(sketch);
    ASSERT_TRUE(fx.waitForEngine());
    TakeRecorder& take = screen.session().take();
    take.toggleRecord();
    ASSERT_TRUE(take.isOverdubbing());
    fx.render(int(48000 / 256), 0.3f);
    take.toggleRecord();
    fx.settleSaves();
    ASSERT_TRUE(fx.store->takeSaver().unsaved().contains(sketch.id));

    QmlWarnings warnings;
    ScreenView v(screen, {900, 700});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v.view));
    QQuickItem* label = v.find("takeSaveText");
    ASSERT_TRUE(label);
    ASSERT_TRUE(waitUntil([&] { return label->isVisible() && label->parentItem()->opacity() == 1.0; }, kPatienceMs));
    EXPECT_TRUE(label->property("text").toString().endsWith(QStringLiteral("NOT SAVED \u2014 WRITE FAILED \u00B7 RETRY")))
        << label->property("text").toString().toStdString();
    ASSERT_EQ(label->property("lineCount").toInt(), 1);

    QSignalSpy finished(&fx.store->takeSaver(), &TakeSaver::saveFinished);
    const auto retried = [&](const char* how) {
        SCOPED_TRACE(how);
        // The retry writes the take again (and fails again: the file is still in the way).
        ASSERT_TRUE(fx.store->takeSaver().waitForSaves(60000));
        EXPECT_EQ(finished.count(), 1) << "no save ran";
        finished.clear();
        EXPECT_TRUE(fx.store->takeSaver().unsaved().contains(sketch.id));
    };
    const double playhead = screen.engine().transport().currentTime();

    // The pointer on RETRY retries, and the canvas under the line never sees the press.
    v.clickAt(lastWordCentre(label));
    retried("pointer");
    EXPECT_DOUBLE_EQ(screen.engine().transport().currentTime(), playhead);
    EXPECT_FALSE(screen.session().camera().overdubPos()) << "the press reached the canvas";

    // Tab reaches it with the focus ring; Return and Space retry, and Space starts no playback.
    QQuickItem* button = v.find("takeSaveButton");
    ASSERT_TRUE(button);
    for (int i = 0; i < 40 && !button->hasActiveFocus(); ++i)
        v.key(Qt::Key_Tab);
    ASSERT_TRUE(button->hasActiveFocus()) << "Tab never reached RETRY";
    QQuickItem* ring = ScreenView::findVisual(button, "focusRing");
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    v.key(Qt::Key_Return);
    retried("Return");
    v.key(Qt::Key_Space);
    retried("Space");
    EXPECT_FALSE(screen.engine().transport().isPlaying());
    EXPECT_DOUBLE_EQ(screen.engine().transport().currentTime(), playhead);
    v.shoot("take-not-saved-retry-focused");

    // A press on the canvas away from the line still moves the playhead.
    QQuickItem* canvas = v.find("recordingCanvas");
    ASSERT_TRUE(canvas);
    v.clickAt(canvas->mapToScene({canvas->width() * 0.5, canvas->height() * 0.6}));
    EXPECT_TRUE(screen.session().camera().overdubPos()) << "the canvas took no tap";
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(warnings.list().isEmpty()) << warnings.list().join("\n").toStdString();
}

TEST_F(ScreenQml, TheSheetHostShowsOneSheetAndClosesItWithOneHaptic)
{
    ScreenFixture fx;
    RecordingScreenController& screen = fx.make(ScreenFixture::newSketch());
    screen.appear();
    for (const QSize size : {QSize(900, 640), QSize(420, 640)}) {
        ScreenView v(screen, size);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&v.view));
        QQuickItem* host = v.find("sheetHost");
        ASSERT_TRUE(host);
        EXPECT_FALSE(host->isVisible());
        const bool compact = size.width() < 600;
        const QStringList names = compact
            ? QStringList{"settings", "compose"}
            : QStringList{"settings", "effects", "audioSettings", "shareTargets", "signIn", "compose", "exportShare"};
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            screen.sheets().present(name);
            // In a wide window the session settings are the canvas's panel, not a sheet.
            const bool sheet = !(name == "settings" && !compact);
            EXPECT_EQ(host->isVisible(), sheet);
            if (!sheet) {
                // The panel over the canvas host, min(w − 40, 440) × min(h − 80, 780).
                QQuickItem* canvas = v.find("canvasHostSlot");
                QQuickItem* panel = v.find("settingsPanel");
                ASSERT_TRUE(panel);
                EXPECT_TRUE(panel->isVisible());
                EXPECT_EQ(QSizeF(panel->width(), panel->height()),
                          QSizeF(std::min(canvas->width() - 40, 440.0), std::min(canvas->height() - 80, 780.0)));
                // Escape closes the panel with one soft haptic.
                const int impacts = haptics->softImpactCount();
                QTest::keyClick(&v.view, Qt::Key_Escape);
                EXPECT_FALSE(screen.sheets().sessionSettingsShown());
                EXPECT_EQ(haptics->softImpactCount(), impacts + 1);
                continue;
            }
            QQuickItem* frame = v.find("sheetFrame");
            EXPECT_EQ(frame->width(), compact ? size.width() : 560);
            v.shoot(QStringLiteral("sheet-%1%2").arg(name, compact ? "-compact" : ""));
            // Escape and the close button each close the sheet with one soft haptic.
            for (const bool button : {false, true}) {
                SCOPED_TRACE(button ? "close button" : "Escape");
                if (button)
                    screen.sheets().present(name);
                const int impacts = haptics->softImpactCount();
                if (button)
                    v.tap(ScreenView::findVisual(frame, "sheetCloseButton"));
                else
                    QTest::keyClick(&v.view, Qt::Key_Escape);
                EXPECT_EQ(screen.sheets().presentedSheet(), "");
                EXPECT_FALSE(host->isVisible());
                EXPECT_EQ(haptics->softImpactCount(), impacts + 1);
            }
        }
    }
}

TEST_F(ScreenQml, TheClearConfirmationKeepsOrClears)
{
    ScreenFixture fx;
    RecordingScreenController& screen = fx.make(ScreenFixture::newSketch());
    ScreenView v(screen, {420, 640});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v.view));
    QQuickItem* dialog = v.find("clearDialog");
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isVisible());
    screen.session().clearing().setConfirmClear(true);
    EXPECT_TRUE(dialog->isVisible());
    v.shoot("dialog-clear");
    QTest::keyClick(&v.view, Qt::Key_Escape);
    EXPECT_FALSE(screen.session().clearing().confirmClear());

    screen.share().setShowVindleInstallPrompt(true);
    v.shoot("alert-vindle");
    QQuickItem* panel = v.find("vindleAlert")->findChild<QQuickItem*>("dialogPanel");
    ASSERT_TRUE(panel);
    // Its one button sits at the panel's foot.
    QTest::mouseClick(&v.view, Qt::LeftButton, {},
                      panel->mapToScene({panel->width() / 2, panel->height() - 40}).toPoint());
    EXPECT_FALSE(screen.share().showVindleInstallPrompt());
}

// The settings as the wide window's panel, through clicks: the badge, zen and paint mode reaching
// the screen, the close button, and the ways out handing over 0.35 s after the panel went.
TEST_F(ScreenQml, TheSettingsPanelReachesTheScreenAndHandsOver)
{
    ScreenFixture fx;
    RecordingScreenController& screen = fx.make(ScreenFixture::newSketch());
    screen.appear();
    InputFXChain& chain = screen.engine().inputFX();
    for (const auto& c : chain.availableEffects())
        if (c.id == "http://lv2plug.in/plugins/eg-amp") {
            ASSERT_FALSE(chain.loadV2(c, 1, 48000));
        }
    ASSERT_TRUE(chain.isSlotLoaded(1));
    ScreenView v(screen, {900, 1100});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v.view));
    QQuickItem* panel = v.find("sessionSettingsPanel");
    const auto settings = [&] { return panel->property("content").value<QQuickItem*>(); };
    const auto open = [&] {
        v.tap(withProperty(v.root, "objectName", "topBar.sessionSettings"));
        EXPECT_TRUE(screen.sheets().sessionSettingsPanel());
        EXPECT_TRUE(settings());
    };

    open();
    // The loaded slot lights the badge.
    EXPECT_TRUE(settings()->findChild<QQuickItem*>("fxChainRow")->findChild<QQuickItem*>("badge")->isVisible());
    // Zen mode off: the full transport shows, and stays off for the next screen.
    QQuickItem* transport = v.find("transportBar");
    EXPECT_TRUE(transport->property("minimal").toBool());
    v.tap(withProperty(settings(), "label", "ZEN MODE"));
    EXPECT_FALSE(transport->property("minimal").toBool());
    EXPECT_FALSE(fx.defaults.value("sorv.minimalUI").toBool());
    v.tap(withProperty(settings(), "label", "PAINT MODE"));
    EXPECT_TRUE(screen.session().look().paintModeEnabled());
    v.shoot("settings-panel");

    // The close button closes the panel with one soft haptic.
    int impacts = haptics->softImpactCount();
    v.tap(settings()->findChild<QQuickItem*>("sheetCloseButton"));
    EXPECT_FALSE(screen.sheets().sessionSettingsShown());
    EXPECT_EQ(haptics->softImpactCount(), impacts + 1);

    // FX CHAIN: the panel goes at once, the chain comes 0.35 s later.
    open();
    v.tap(settings()->findChild<QQuickItem*>("fxChainRow"));
    EXPECT_FALSE(screen.sheets().sessionSettingsShown());
    fx.time.advance(SheetPresenter::kHandOff - std::chrono::milliseconds(1));
    EXPECT_EQ(screen.sheets().presentedSheet(), "");
    fx.time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(screen.sheets().presentedSheet(), "effects");
    EXPECT_TRUE(v.find("sheetHost")->isVisible());
    screen.sheets().dismiss();

    // CLEAR SKETCH, at the foot of the settings: the confirmation follows the same way.
    open();
    auto* flick = settings()->findChild<QQuickItem*>("settingsScroll");
    flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
    ASSERT_TRUE(nextFrame(v.view));
    v.tap(settings()->findChild<QQuickItem*>("clearRow"));
    EXPECT_FALSE(screen.sheets().sessionSettingsShown());
    EXPECT_FALSE(screen.session().clearing().confirmClear());
    fx.time.advance(SheetPresenter::kHandOff);
    EXPECT_TRUE(screen.session().clearing().confirmClear());
    EXPECT_TRUE(v.find("clearDialog")->isVisible());
}

// The wheel over the settings (the panel, its backdrop) or over a sheet stays there: the canvas
// behind neither scrolls nor zooms. Over the canvas itself the same wheel does both.
TEST_F(ScreenQml, TheWheelOverTheSettingsLeavesTheCanvasAlone)
{
    ScreenFixture fx;
    RecordingScreenController& screen = fx.make(ScreenFixture::newSketch());
    screen.appear();
    ScreenView v(screen, {900, 900});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v.view));
    const ZoomPanCamera& camera = screen.canvas().camera();
    QQuickItem* canvas = v.find("recordingCanvas");
    ASSERT_TRUE(canvas);
    const QPointF overCanvas = canvas->mapToScene({canvas->width() / 2, canvas->height() / 2});
    const auto wheelAll = [&](QPointF at) {
        v.wheel(at, {0, -120});
        v.wheel(at, {-120, 0});
        v.wheel(at, {0, 120}, Qt::ControlModifier);
    };

    v.tap(withProperty(v.root, "objectName", "topBar.sessionSettings"));
    ASSERT_TRUE(screen.sheets().sessionSettingsPanel());
    QQuickItem* panel = v.find("settingsPanel");
    ASSERT_TRUE(panel);
    // The middle of the panel, its foot, and the backdrop beside it.
    wheelAll(panel->mapToScene({panel->width() / 2, panel->height() / 2}));
    wheelAll(panel->mapToScene({panel->width() / 2, panel->height() - 4}));
    wheelAll(canvas->mapToScene({6, canvas->height() / 2}));
    EXPECT_DOUBLE_EQ(camera.zoomXTarget, 1.0);
    EXPECT_FALSE(camera.camXUser);

    // A sheet over the canvas keeps the wheel the same way.
    screen.sheets().setSessionSettingsShown(false);
    screen.sheets().present("effects");
    ASSERT_TRUE(v.find("sheetHost")->isVisible());
    wheelAll(overCanvas);
    EXPECT_DOUBLE_EQ(camera.zoomXTarget, 1.0);
    EXPECT_FALSE(camera.camXUser);
    screen.sheets().dismiss();
    // Once the sheet and the panel (which fades out) are gone, the canvas has the wheel again.
    QQuickItem* sessionPanel = v.find("sessionSettingsPanel");
    ASSERT_TRUE(sessionPanel);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !v.find("sheetHost")->isVisible() && !sessionPanel->isVisible(); }, kPatienceMs));

    wheelAll(overCanvas);
    EXPECT_GT(camera.zoomXTarget, 1.0);
}

TEST_F(ScreenQml, TheTransportSitsWhereEachLayoutPutsIt)
{
    for (bool minimal : {true, false}) {
        SCOPED_TRACE(minimal ? "minimal" : "full");
        ScreenFixture fx;
        fx.defaults.setValue("sorv.minimalUI", minimal);
        RecordingScreenController& screen = fx.open(ScreenFixture::newSketch());
        ScreenView v(screen, {700, 560});
        ASSERT_TRUE(v.root) << v.view.errors().value(0).toString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&v.view));
        const auto sceneRect = [&](const char* name) {
            QQuickItem* item = v.find(name);
            return item ? item->mapRectToScene(item->boundingRect()) : QRectF();
        };
        if (minimal) {
            // Play and record stand 24 in from the window's sides.
            EXPECT_NEAR(sceneRect("clusterPlay").left(), 24, 0.5);
            EXPECT_NEAR(v.view.width() - sceneRect("clusterRecord").right(), 24, 0.5);
            v.shoot("transport-minimal");
        } else {
            // The seven buttons stand 2 apart, together in the middle of the capsule.
            QList<QRectF> buttons;
            for (int i = 0; i < 7; ++i)
                buttons.append(sceneRect(qPrintable(QStringLiteral("transportBar%1").arg(i))));
            for (int i = 1; i < 7; ++i)
                EXPECT_NEAR(buttons[i].left() - buttons[i - 1].right(), 2, 0.5) << i;
            EXPECT_NEAR(buttons.first().left() + buttons.last().right(), v.view.width(), 1.0);
            // The capsule spans the window's width; the elapsed time starts 24 in.
            const QRectF capsule = sceneRect("transportCapsule");
            EXPECT_NEAR(capsule.left(), 0, 0.5);
            EXPECT_NEAR(capsule.right(), v.view.width(), 0.5);
            EXPECT_NEAR(sceneRect("elapsedText").left(), 24, 0.5);
            v.shoot("transport-full");
        }
        screen.exitCommit();
    }
}
