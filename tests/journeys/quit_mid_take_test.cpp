// J9: the program asked to quit (SIGTERM) while it records: it ends cleanly with the take saved,
// and the next launch opens the sketch and plays it.
#include "app/sorv_app.h"
#include "journeys/support/journey_app.h"
#include "journeys/support/tone_rig.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "store/sketches/sorv_store.h"
#include "support/sorv_process.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace sorv;
using namespace sorv::test;

TEST(Journey, QuitMidTake)
{
    // Before the program is made, so it runs on the same server.
    ToneRig sound;
    ASSERT_TRUE(sound.ready()) << sound.failure();
    QTemporaryDir root;
    SorvProcess program(root.path());
    QSettings(program.environment().value("XDG_CONFIG_HOME") + "/Sorv/Sorv.ini", QSettings::IniFormat)
        .setValue("sorv.jack.connections", sound.rememberedFeed());
    // A cold start that records at once, before its window is built.
    ASSERT_TRUE(program.start({QStringLiteral("--start-recording")}));
    ASSERT_TRUE(sound.waitUntilWired()) << "the tone never reached the program's inputs";
    ASSERT_TRUE(waitForProgramEvent(program, "engine.rec.first")) << program.log().toStdString();
    EXPECT_LT(program.log().indexOf("  detail.intent.arm  "), program.log().indexOf("  app.window  "))
        << program.log().toStdString();
    ASSERT_TRUE(sound.waitForServer(2000));
    EXPECT_EQ(program.terminate(), 0) << program.log().toStdString();
    EXPECT_EQ(program.eventCount("app.quit"), 1);
    EXPECT_EQ(program.eventCount("take.save.ok"), 1) << program.log().toStdString();

    // The next launch, on the files the program left, opens the sketch with its take.
    JourneyApp::useFoldersOf(program.environment());
    JourneyApp app;
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(app.waitFor([&] { return app.root().recordingScreens().current() != nullptr; }))
        << "no sketch reopened";
    ASSERT_TRUE(app.waitForEvent("loadTape.done")) << app.log().toStdString();
    const SorvRecording* sketch = app.root().store().find(app.root().recordingScreens().current()->sketchId());
    ASSERT_TRUE(sketch);
    EXPECT_GT(double(sketch->lengthSamples) / sketch->sampleRate, 1.5);
    ASSERT_TRUE(sound.waitUntilWired());
    sound.setTone(false);

    ASSERT_TRUE(app.click("clusterPlay"));
    ASSERT_TRUE(app.waitForEvent("transport.play"));
    std::vector<float> heard = sound.listen(1500);
    heard.erase(heard.begin(), heard.begin() + std::ptrdiff_t(std::min(heard.size(), std::size_t(14400))));
    const bool tone = sound.carriesTone(heard);
    root.setAutoRemove(tone); // what the program left is kept for a look
    EXPECT_TRUE(tone) << ::testing::PrintToString(sound.levels(heard, 250)) << " at " << sound.frequency(heard)
                      << " Hz; the files are kept in " << root.path().toStdString() << "\n"
                      << program.log().toStdString() << "\n----\n"
                      << app.log().toStdString();
    EXPECT_TRUE(app.screenshot(QStringLiteral("quit-mid-take")));
    app.quit();
}
