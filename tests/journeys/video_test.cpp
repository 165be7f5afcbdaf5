// J4: EXPORT VIDEO → START → stop → SAVE A COPY… into a folder the test picks (its Videos folder)
// → the video is there and decodes; the same for the sketch's audio from the share sheet (its
// Music folder). The save dialog starts in that folder and proposes the sketch's title.
#include "app/sorv_app.h"
#include "journeys/library_steps.h"
#include "journeys/share_sheet_steps.h"
#include "journeys/support/journey_app.h"
#include "screens/recording/recording_screen_controller.h"
#include "screens/recording/recording_screens.h"
#include "screens/video/video_screen_controller.h"
#include "store/sorv_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

using namespace sorv;
using namespace sorv::test;

TEST(Journey, Video)
{
    TempDir files;
    TempDir picked;
    // The test's own Videos and Music folders, where the save dialogs start.
    const QString videos = picked.path() + "/Videos";
    const QString music = picked.path() + "/Music";
    QDir().mkpath(videos);
    QDir().mkpath(music);
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QDir().mkpath(config);
    ASSERT_TRUE(writeFile(config + "/user-dirs.dirs",
                          ("XDG_VIDEOS_DIR=\"" + videos + "\"\nXDG_MUSIC_DIR=\"" + music + "\"\n").toUtf8()));
    JourneyApp app;
    QUuid id;
    ASSERT_NO_FATAL_FAILURE(launchWithAnImportedRiff(app, files.path(), id));
    ASSERT_NO_FATAL_FAILURE(openFromLibrary(app, id));
    RecordingScreenController* screen = app.root().recordingScreens().current();
    ASSERT_TRUE(screen);

    // Share → → VIDEO → START, two seconds, stop.
    ASSERT_TRUE(app.click("topBar.share"));
    ASSERT_TRUE(app.click("shareTarget1")) << "no → VIDEO";
    ASSERT_TRUE(app.waitForItem("exportVideoPanel")) << "→ VIDEO showed no EXPORT VIDEO panel";
    ASSERT_TRUE(app.click("gearAction"));
    ASSERT_TRUE(app.waitFor([&] { return screen->video().isRecording(); }, 20000))
        << "START did not start the video: " << app.log().toStdString();
    QTest::qWait(2000);
    if (!app.click("videoStopControl", 1000)) {
        ASSERT_TRUE(app.click("topBar.stopVideo")) << "nothing stops the video";
    }
    QQuickItem* sheet = app.waitForItem("videoShareSheet", 120000);
    ASSERT_TRUE(sheet) << "the stopped video showed no share sheet: " << app.log().toStdString();

    // SAVE A COPY… in the Videos folder, under the sketch's title.
    const QString video = saveACopy(app, sheet, videos, QStringLiteral("riff-wav.mp4"));
    ASSERT_FALSE(video.isEmpty());
    EXPECT_TRUE(decodedStreams(video).contains("video")) << "the saved video does not decode";

    // The sketch's audio, from the share sheet: the dialog starts in the Music folder.
    QQuickItem* audioSheet = openAudioShareSheet(app);
    ASSERT_TRUE(audioSheet);
    const QString audio = saveACopy(app, audioSheet, music, QStringLiteral("riff-wav.wav"));
    ASSERT_FALSE(audio.isEmpty());
    EXPECT_EQ(decodedStreams(audio), QStringList{"audio"}) << "the saved audio does not decode";
    EXPECT_TRUE(app.screenshot(QStringLiteral("video")));
    app.quit();
}
