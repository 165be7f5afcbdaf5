// Live, on the JACK dummy server with a sine played into the app's inputs: a new sketch recorded
// through the app's own screen and left is listed with its one take; a `kill` during a take keeps
// the take.
#include "app/sorv_app.h"
#include "audio/sorv_audio_engine.h"
#include "jack_rig.h"
#include "screens/recording/recording_screen_controller.h"
#include "screens/recording/recording_screens.h"
#include "store/sorv_store.h"
#include "store/take_saver.h"
#include "support/qml_module.h"
#include "support/sorv_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace sorv;
using namespace sorv::test;

namespace {

// Through the visual tree: pages a StackView pushes are its items' children, not QObject children.
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

} // namespace

TEST(RecordingLive, ANewSketchRecordedAndLeftIsListedWithItsTake)
{
    LiveServer server;
    ASSERT_TRUE(server.ready()) << "no JACK server";
    ServerEnv env(server.name());
    SorvApp root(*qGuiApp);
    QQmlApplicationEngine engine;
    QTemporaryDir module;
    linkAppQmlFiles(module.path());
    ASSERT_TRUE(root.load(engine, QUrl::fromLocalFile(module.filePath("Main.qml"))));
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    ASSERT_TRUE(window);

    root.recordingScreens().newSketch();
    RecordingScreenController* screen = root.recordingScreens().current();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine().engineRunning(); }, 20000));
    JackTestClient client(server.name());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.wire(screen->engine().deviceClientName));
    client.playSine(440, 0.5f);
    QTest::qWait(300);

    screen->session().toggleRecord();
    ASSERT_TRUE(screen->session().isOverdubbing());
    QTest::qWait(2000);
    screen->session().toggleRecord();

    // The top bar's way back to the library.
    QQuickItem* back = findItem(window->contentItem(), "topBar.library");
    ASSERT_TRUE(back);
    QTest::mouseClick(window, Qt::LeftButton, {}, back->mapToScene({18, 18}).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root.recordingScreens().current(); }, 5000));
    ASSERT_TRUE(root.store().takeSaver().waitForSaves(60000));

    ASSERT_EQ(root.store().recordings().size(), 1u);
    const SorvRecording& sketch = root.store().recordings().front();
    EXPECT_EQ(sketch.layerSnapshots.size(), 1u);
    EXPECT_GT(sketch.lengthSamples, 48000);
    EXPECT_GE(QFileInfo(root.store().tapePath(sketch.id)).size(), sketch.lengthSamples * 8);
}

TEST(RecordingLive, SigtermDuringATakeKeepsTheTake)
{
    LiveServer server;
    ASSERT_TRUE(server.ready()) << "no JACK server";
    ServerEnv env(server.name());
    TempDir dir;
    SorvProcess sorv(dir.path());
    ASSERT_TRUE(sorv.start({"--start-recording"})) << sorv.log().toStdString();
    // The arm starts the take as soon as the engine runs.
    ASSERT_TRUE(sorv.waitForEvent("detail.intent.arm")) << sorv.log().toStdString();
    JackTestClient client(server.name());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.wire("Sorv"));
    client.playSine(440, 0.5f);
    QTest::qWait(1500);
    EXPECT_EQ(sorv.terminate(), 0);
    EXPECT_EQ(sorv.eventCount("detail.exit.commit"), 1) << sorv.log().toStdString();

    SorvStore store(sorv.sketchesPath(), nullptr);
    store.load();
    ASSERT_EQ(store.recordings().size(), 1u);
    const SorvRecording& sketch = store.recordings().front();
    EXPECT_EQ(sketch.layerSnapshots.size(), 1u);
    EXPECT_GT(sketch.lengthSamples, 0);
    EXPECT_GE(QFileInfo(store.tapePath(sketch.id)).size(), sketch.lengthSamples * 8);
}
