/*
 * Drives the composed app, root object, QML view and window together, against real stores and real
 * video tools. A plain test builds its own root and engine under a chosen SORV_DEMO value, while
 * the fixture tests share one setup outside demo mode that loads the root and waits for the
 * window. From there the tests act through the root's services or through mouse and key events,
 * then read the result back from the services, the QML items found by object name, or files on
 * disk. Results that arrive over time are polled while the event loop runs.
 */
#include "app/sorv_app.h"
#include "launch/sorv_record_request.h"
#include "screens/library/library_controller.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "session/recording_session.h"
#include "session/take_recorder.h"
#include "store/model/sorv_tape.h"
#include "video/kept_videos.h"
#include "video/video_capture.h"
#include "video_probe.h"

#include "onboarding/qx_training_store.h"
#include "onboarding/qx_whats_new_store.h"
#include "platform/base/settings.h"
#include "store/sketches/sorv_store.h"
#include "support/screenshots.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace sorv;

namespace {

// Holds SORV_DEMO at one value for a scope. The destructor clears the variable and does not put
// back an earlier value, so two of these should not overlap.
class DemoVariable {
public:
    explicit DemoVariable(const char* value)
    {
        // A null pointer and an empty string are different cases: null removes the variable, ""
        // leaves it set but empty.
        if (value)
            qputenv("SORV_DEMO", value);
        else
            qunsetenv("SORV_DEMO");
    }
    ~DemoVariable() { qunsetenv("SORV_DEMO"); }
};

// Null when nothing was loaded, when the first root object is not a window, or when no item has
// that object name.
QQuickItem* stackOf(QQmlApplicationEngine& engine)
{
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    return window ? window->findChild<QQuickItem*>("stack") : nullptr;
}

// Finds by object name alone. findChild does not look at visibility, so a result proves that the
// item exists, not that it can be seen.
QQuickItem* shownItem(QQmlApplicationEngine& engine, const char* name)
{
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    return window ? window->findChild<QQuickItem*>(name) : nullptr;
}

// The app's root view on its window, as the app shows it (not in demo mode).
class RootOnItsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use window
        // without checking it again.
        ASSERT_TRUE(root.load(engine));
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    }
    // The first appearance opens a sketch of its own in the empty store: back to the list.
    void backToTheList()
    {
        root.recordingScreens().leave();
        // Runs what leaving has queued before the caller looks at the items or clicks on them.
        QCoreApplication::processEvents();
    }
    void click(QQuickItem* item)
    {
        // The centre is taken in the item's own coordinates and mapped to the scene, which matches
        // the window's. A 40 by 20 item at scene position (100, 50) is clicked at (120, 60).
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(item->boundingRect().center()).toPoint());
    }

    // Declaration order matters here: the variable is cleared before the root is made, and on the
    // way out the engine destroys its views while the root still exists.
    DemoVariable variable{nullptr};
    // Dereferences qGuiApp, so the test program must have created its QGuiApplication before a
    // fixture is built.
    SorvApp root{*qGuiApp};
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
};

} // namespace

TEST(SorvApp, DemoSwitchIsExactlyOne)
{
    // "01" and "1 " would both pass as 1 if the value were parsed as a number, so these cases hold
    // the switch to an exact text comparison.
    const struct {
        const char* value;
        bool demo;
    } cases[] = {{"1", true}, {nullptr, false}, {"", false}, {"true", false}, {"01", false}, {"1 ", false}};
    for (const auto& c : cases) {
        // Built and destroyed in each round, so no case sees the value of the one before.
        DemoVariable variable(c.value);
        EXPECT_EQ(SorvApp::isDemoMode(), c.demo) << (c.value ? c.value : "unset");
    }
}

TEST(SorvApp, RootViewAndStoresComeUpOnce)
{
    QGuiApplication::setApplicationVersion(QStringLiteral("1.3.0"));
    // An older stored version than the running one, 1.2.0 against 1.3.0, is what makes the notes
    // pending. Both are set before the root is made because pending() is read right after.
    Settings::user()->setValue(QXWhatsNewStore::kKey, "1.2.0");
    DemoVariable variable("1");
    SorvApp root(*qGuiApp);
    EXPECT_TRUE(root.whatsNew().pending()); // an update: the notes wait for the gate
    QQmlApplicationEngine engine;
    ASSERT_TRUE(root.load(engine));
    EXPECT_TRUE(shownItem(engine, "demoView"));
    QQuickItem* stack = stackOf(engine);
    ASSERT_TRUE(stack);
    // The starting depth is fixed first, so that the later steps to 2 and back to 1 can be put
    // down to the request and to leaving.
    EXPECT_EQ(stack->property("depth").toInt(), 1);

    // A request arriving in the running app opens one armed sketch on the recording screen.
    root.recordRequest().startRecording();
    EXPECT_EQ(root.store().recordings().size(), 1u);
    // The hold and the arm have separate lives: opening the sketch uses up the arm, while the hold
    // stays until the screen is left.
    EXPECT_TRUE(root.recordRequest().holdFor().has_value());
    EXPECT_FALSE(root.recordRequest().armID().has_value()); // consumed by the opened sketch
    ASSERT_TRUE(root.recordingScreens().current());
    EXPECT_EQ(stack->property("depth").toInt(), 2);

    // The arm records once the engine runs (at once if it already did): the take reaches the tape.
    RecordingSession& session = root.recordingScreens().current()->session();
    // The tape is tested for null before its write end is read, since it may not exist yet.
    // Waiting for a write end above 0 proves that audio arrived, not just that recording was
    // switched on.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return session.take().isOverdubbing() && session.tape() && session.tape()->writeEnd() > 0; }, sorv::test::kPatienceMs));

    // Back to the library: the hold ends and the take is kept in its sketch.
    root.recordingScreens().leave();
    QCoreApplication::processEvents();
    EXPECT_EQ(stack->property("depth").toInt(), 1);
    EXPECT_FALSE(root.recordRequest().holdFor().has_value());
    ASSERT_EQ(root.store().recordings().size(), 1u);
    EXPECT_GT(root.store().recordings().front().lengthSamples, 0);
}

TEST_F(RootOnItsWindow, AScreenVideoRecordsTheAppWindowAndQuittingWaitsForItsCrop)
{
    VideoCapture& video = root.videoCapture();
    // The outer optional tells whether the callback has run, the inner one whether it brought an
    // error. Empty means still waiting; set with an empty inner value means a clean start.
    std::optional<std::optional<CaptureError>> started;
    video.start(QUuid::createUuid(), [&](std::optional<CaptureError> e) { started = e; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.has_value(); }, sorv::test::kPatienceMs));
    // The message is evaluated only when the assertion fails, which is when the inner optional
    // holds an error, so value() has something to return.
    ASSERT_FALSE(*started) << started->value().description().toStdString();
    // Two seconds of pictures on disk (a fragment each), so the late picture below is in it.
    ASSERT_TRUE(video.owner());
    const QString capture = KeptVideos::capturePath(video.keptFolder(), *video.owner());
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::wholeFragments(capture) >= 2; }, sorv::test::kPatienceMs))
        << "the capture holds " << test::wholeFragments(capture) << " whole fragments";

    // Quitting stops the capture and waits until its crop is kept.
    root.finishWork();
    // Checked without any wait: finishWork() must have done the stopping and cropping by the time
    // it returns.
    EXPECT_FALSE(video.isRecording());
    EXPECT_FALSE(video.isProcessing());
    ASSERT_TRUE(video.kept());
    EXPECT_TRUE(video.kept()->cropped);
    const QString file = video.kept()->path;
    EXPECT_TRUE(file.startsWith(qEnvironmentVariable("XDG_DATA_HOME") + "/Sorv/VideoKept/"));
    // Returns one bare field of one stream, such as h264, because p=0 drops the section name. If
    // ffprobe cannot run or finds no such stream the text is empty, which fails the comparisons
    // below, and toInt() turns it into 0.
    const auto probe = [&](const char* stream, const char* field) {
        QProcess p;
        p.start("ffprobe",
                {"-v", "error", "-select_streams", stream, "-show_entries", QStringLiteral("stream=%1").arg(field),
                 "-of", "csv=p=0", file});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(probe("v:0", "codec_name"), "h264");
    EXPECT_EQ(probe("a:0", "codec_name"), "aac");
    const QSize pixels = window->size() * window->devicePixelRatio();
    // The window size is in logical units, so it is scaled to device pixels first. Clearing the
    // lowest bit then rounds down to an even number: 1181 becomes 1180, 1180 stays.
    EXPECT_EQ(probe("v:0", "width").toInt(), pixels.width() & ~1);
    EXPECT_EQ(probe("v:0", "height").toInt(), pixels.height() & ~1);

    // Two of its pictures, for the record.
    const QString shots = test::screenshotsPath();
    // 1.4 seconds lies inside the two seconds waited for above. These pictures are for people to
    // look at; the test asserts nothing about them.
    for (auto [at, name] :
         {std::pair{"0.1", "video-capture-frame-early.png"}, std::pair{"1.4", "video-capture-frame-late.png"}}) {
        QProcess p;
        p.start(
            "ffmpeg",
            {"-v", "error", "-y", "-ss", at, "-i", file, "-frames:v", "1", "-vf", "scale=640:-2", shots + "/" + name});
        p.waitForFinished(30000);
    }
}

TEST_F(RootOnItsWindow, ANewlyFoundTrainingStepShowsItsTabOverTheRootViewAndATapOpensTheTraining)
{
    backToTheList();

    auto* tab = window->findChild<QQuickItem*>("discoveryTab");
    ASSERT_TRUE(tab);
    // The tab is already in the item tree but hidden, so the change after mark() is one of
    // visibility, and it is expected at once.
    EXPECT_FALSE(tab->isVisible());
    root.training().mark(QStringLiteral("first-note"));
    EXPECT_TRUE(tab->isVisible());
    auto* plate = tab->findChild<QQuickItem*>("discoveryPlate");
    ASSERT_TRUE(plate);
    // Slid in against the window's trailing edge.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(plate->x()) < 0.5; }, sorv::test::kPatienceMs));
    // The plate's top right corner in scene coordinates. It is read once, which is why the slide
    // has to have settled first.
    const QPointF corner = plate->mapToScene(QPointF(plate->width(), 0));
    EXPECT_NEAR(corner.x(), window->width(), 1.0);

    const QImage shot = window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    // Shrinks wide grabs but never enlarges: 2360 pixels become 1180, 900 stay 900.
    EXPECT_TRUE(shot.scaledToWidth(std::min(shot.width(), 1180), Qt::SmoothTransformation)
                    .save(test::screenshotsPath() + "/root-discovery-tab.png"));

    click(plate);
    // One tap does two things: it opens the training and withdraws the tab that offered it.
    EXPECT_TRUE(root.training().showing());
    EXPECT_FALSE(root.training().tab().has_value());
}

TEST_F(RootOnItsWindow, TheLibrarysHelpButtonOpensTheHelpScreenAndEscapeClosesIt)
{
    backToTheList();

    auto* button = window->findChild<QQuickItem*>("helpButton");
    auto* sheet = window->findChild<QQuickItem*>("helpSheet");
    ASSERT_TRUE(button && sheet);
    EXPECT_FALSE(sheet->isVisible());
    click(button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isVisible(); }, sorv::test::kPatienceMs));
    // The help screen itself, not a stand-in: its rows are there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<QQuickItem*>("trainingRow") != nullptr; }, sorv::test::kPatienceMs));
    EXPECT_TRUE(window->findChild<QQuickItem*>("whatsNewRow"));

    const QImage shot = window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(test::screenshotsPath() + "/library-help.png"));

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->isVisible(); }, sorv::test::kPatienceMs));
    // findChild would still find a row that was merely hidden, so null here shows that closing
    // removes the help content from the tree.
    EXPECT_EQ(window->findChild<QQuickItem*>("trainingRow"), nullptr);
}

// Every side effect a screen or service of the running app can call, as the composition root
// wires it: a hole here is a crash (an empty std::function called) or a silent no-op in the app
// that no screen test, each with services of its own, can see.
TEST_F(RootOnItsWindow, EveryServiceTheScreensAndServicesCallIsWired)
{
    using Check = std::pair<const char*, bool>;
    // Uses EXPECT, not ASSERT, so one run names every unset service in the list. The owner and
    // name in the message are the only clue to which one it was, as the values arrive as plain
    // bools.
    const auto expectAll = [](const char* owner, std::initializer_list<Check> checks) {
        for (const auto& [name, set] : checks)
            EXPECT_TRUE(set) << owner << ": " << name << " is not set";
    };

    const SorvStore::Services& store = root.store().services();
    // These lists are written by hand: a service added to one of the structs is not covered until
    // it gets an entry here.
    expectAll("store", {{"forgetPost", bool(store.forgetPost)},
                        {"forgetVideo", bool(store.forgetVideo)},
                        {"restoreKeptVideos", bool(store.restoreKeptVideos)}});

    const LibraryController::Services& library = root.library().services();
    // The folder is a path and not a callable, so being wired means being non-empty; pointers
    // further down are compared with null.
    expectAll("library", {{"previewStarter", bool(library.previewStarter)},
                          {"exportsFolder", !library.exportsFolder.isEmpty()},
                          {"softImpact", bool(library.softImpact)}});

    const VideoCapture::Services& video = root.videoCapture().services();
    expectAll("video capture", {{"recorder", bool(video.recorder)},
                                {"crop", bool(video.crop)},
                                {"saveToVideosFolder", bool(video.saveToVideosFolder)},
                                {"sketchTitle", bool(video.sketchTitle)},
                                {"scheduler", video.scheduler != nullptr}});

    // The recording screen, made by the root as it makes every one.
    if (!root.recordingScreens().current())
        root.library().createRecording(false);
    // The guard above accepts a sketch that the first appearance already opened and makes one
    // otherwise, so the test does not depend on whether that has happened yet.
    RecordingScreenController* screen = root.recordingScreens().current();
    ASSERT_TRUE(screen);
    const RecordingScreenController::Services& s = screen->services();
    const RecordingSession::Services& session = s.session;
    // The session's services are nested in the screen's, and the prefix in each name keeps the two
    // levels apart in a failure message.
    expectAll("recording screen", {{"session.softImpact", bool(session.softImpact)},
                                   {"session.selection", bool(session.selection)},
                                   {"session.markTraining", bool(session.markTraining)},
                                   {"session.log", bool(session.log)},
                                   {"session.after", bool(session.after)},
                                   {"session.offload", bool(session.offload)},
                                   {"session.now", bool(session.now)},
                                   {"session.analyzeSpectrum", bool(session.analyzeSpectrum)},
                                   {"session.applyPickedColor", bool(session.applyPickedColor)},
                                   {"session.canvas.clearWaterfall", bool(session.canvas.clearWaterfall)},
                                   {"session.canvas.resetBlockWall", bool(session.canvas.resetBlockWall)},
                                   {"session.canvas.resetInk", bool(session.canvas.resetInk)},
                                   {"session.canvas.resetLeaves", bool(session.canvas.resetLeaves)},
                                   {"session.canvas.armCursorArrival", bool(session.canvas.armCursorArrival)},
                                   {"session.defaults", session.defaults != nullptr},
                                   {"request", s.request != nullptr},
                                   {"midi", s.midi != nullptr},
                                   {"ownership", s.ownership != nullptr},
                                   {"poster", s.poster != nullptr},
                                   {"videoCapture", s.videoCapture != nullptr},
                                   {"showVideosFolder", bool(s.showVideosFolder)},
                                   {"onNewProject", bool(s.onNewProject)},
                                   {"onExitSaved", bool(s.onExitSaved)},
                                   {"clock", bool(s.clock)}});
}
