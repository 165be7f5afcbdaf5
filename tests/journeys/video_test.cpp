// J4: EXPORT VIDEO → START → stop: the video is saved in the test's Videos folder under the
// sketch's title, the share sheet is over that copy, and its SAVE A COPY… there is done at once;
// the video decodes. The sketch's audio from the share sheet: the save dialog starts in the Music
// folder proposing the sketch's title, and a file of that name there is replaced only once the
// user says so.
#include "app/sorv_app.h"
#include "journeys/library_steps.h"
#include "journeys/share_sheet_steps.h"
#include "journeys/support/journey_app.h"
#include "journeys/video_steps.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "screens/video/video_screen_controller.h"
#include "store/sketches/sorv_store.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QImage>
#include <QProcess>

using namespace sorv;
using namespace sorv::test;

namespace {

// The picture `seconds` into the video, as FFmpeg's own tool decodes it.
QImage videoFrame(const QString& video, double seconds, const QString& png)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-ss", QString::number(seconds), "-i", video,
                                            "-frames:v", "1", png});
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
        return {};
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// Pixels of the stop control's red square (the theme's danger colour) in `area` of the picture.
int stopRed(const QImage& picture, const QRect& area, QColor danger)
{
    int count = 0;
    const QRect r = area.intersected(picture.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (std::abs(c.red() - danger.red()) < 30 && std::abs(c.green() - danger.green()) < 30 &&
                std::abs(c.blue() - danger.blue()) < 30)
                ++count;
        }
    return count;
}

} // namespace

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

    // Share → → VIDEO → START, two seconds of video on disk, stop.
    ASSERT_TRUE(app.click("topBar.share"));
    ASSERT_TRUE(app.click("shareTarget1")) << "no → VIDEO";
    ASSERT_TRUE(app.waitForItem("exportVideoPanel")) << "→ VIDEO showed no EXPORT VIDEO panel";
    ASSERT_TRUE(app.click("gearAction"));
    ASSERT_TRUE(app.waitFor([&] { return screen->video().isRecording(); }))
        << "START did not start the video: " << app.log().toStdString();
    ASSERT_TRUE(waitForCapturedFragments(app, 2)) << "the video never held two seconds: " << app.log().toStdString();
    // Where the stop control shows on the window, and its red; the video leaves it out.
    QQuickItem* stop = app.waitForItem("videoStopControl");
    ASSERT_TRUE(stop) << "no stop control shows while the video records";
    QRectF stopRect;
    QColor danger;
    // The OpenGL and the software scene graph take the picture under the chrome; elsewhere the
    // window is grabbed whole, its stop control included.
    const QSGRendererInterface::GraphicsApi api =
        app.window() ? app.window()->rendererInterface()->graphicsApi() : QSGRendererInterface::Unknown;
    const bool tapped = api == QSGRendererInterface::OpenGL || api == QSGRendererInterface::Software;
    EXPECT_TRUE(tapped) << "the window draws with graphics API " << int(api);
    if (tapped) {
        stopRect = stop->mapRectToScene(QRectF(0, 0, stop->width(), stop->height()));
        const QImage shown = stop->window()->grabWindow().convertToFormat(QImage::Format_RGB32);
        const qreal dpr = stop->window()->effectiveDevicePixelRatio();
        danger = shown.pixelColor((stopRect.center() * dpr).toPoint());
    }
    if (!app.click("videoStopControl", 1000)) {
        ASSERT_TRUE(app.click("topBar.stopVideo")) << "nothing stops the video";
    }
    QQuickItem* sheet = app.waitForItem("videoShareSheet", 120000);
    ASSERT_TRUE(sheet) << "the stopped video showed no share sheet: " << app.log().toStdString();

    // The sheet is over the video's copy in the Videos folder, and SAVE A COPY… proposes just that
    // place: the video is there already, so the save is done at once, nothing asked or rewritten.
    const QList<QUrl> clip = sharedFiles(sheet);
    ASSERT_EQ(clip.size(), 1);
    const QString kept = videos + "/riff-wav.mp4";
    EXPECT_EQ(clip.front().toLocalFile(), kept);
    const QByteArray keptBytes = readFile(kept);
    const QString video = saveACopy(app, sheet, videos, QStringLiteral("riff-wav.mp4"));
    ASSERT_FALSE(video.isEmpty());
    EXPECT_EQ(readFile(video), keptBytes) << "saved over itself";
    EXPECT_TRUE(decodedStreams(video).contains("video")) << "the saved video does not decode";
    if (!stopRect.isEmpty()) {
        // The video's picture covers the window: the control's place, scaled onto it, shows the
        // screen beneath and none of the control's red.
        const QString png = test::screenshotsPath() + "/journey-video-frame.png";
        const QImage frame = videoFrame(video, 1.0, png);
        ASSERT_FALSE(frame.isNull()) << "no picture one second into the video";
        QQuickWindow* window = app.window();
        ASSERT_TRUE(window);
        const double sx = double(frame.width()) / window->width();
        const double sy = double(frame.height()) / window->height();
        const QRect place(int(stopRect.x() * sx), int(stopRect.y() * sy), int(stopRect.width() * sx) + 1,
                          int(stopRect.height() * sy) + 1);
        EXPECT_EQ(stopRed(frame, place, danger), 0) << "the stop control is in the video";
    }

    // The sketch's audio, from the share sheet: the dialog starts in the Music folder.
    QQuickItem* audioSheet = openAudioShareSheet(app);
    ASSERT_TRUE(audioSheet);
    ASSERT_TRUE(writeFile(music + "/riff-wav.wav", "the user's other take"));
    const QString audio = saveOverTheFileThere(app, audioSheet, music, QStringLiteral("riff-wav.wav"));
    ASSERT_FALSE(audio.isEmpty());
    EXPECT_EQ(decodedStreams(audio), QStringList{"audio"}) << "the saved audio does not decode";
    EXPECT_TRUE(app.screenshot(QStringLiteral("video")));
    app.quit();
}
