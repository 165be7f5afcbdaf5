// A screen video's share sheet hands out a file that stays: with SAVE on, COPY PATH gives the
// user's own copy in the Videos folder, which nothing removes; with SAVE off, the private file it
// gives stays after the sheet closes (even after the kept video is discarded) until the next
// launch.
#include "app/sorv_app.h"
#include "journeys/library_steps.h"
#include "journeys/share_sheet_steps.h"
#include "journeys/support/journey_app.h"
#include "journeys/video_steps.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "screens/video/video_screen_controller.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

using namespace sorv;
using namespace sorv::test;

namespace {

constexpr int kSave = 2; // the gear shift's SAVE row

// → VIDEO with SAVE `save` → START, a second of video on disk, stop: the share sheet that opens.
QQuickItem* captureAVideo(JourneyApp& app, RecordingScreenController& screen, bool save)
{
    EXPECT_TRUE(app.click("topBar.share"));
    EXPECT_TRUE(app.click("shareTarget1")) << "no → VIDEO";
    EXPECT_TRUE(app.waitForItem("exportVideoPanel")) << "→ VIDEO showed no EXPORT VIDEO panel";
    screen.video().setVideoSetting(kSave, save ? 1 : 0);
    EXPECT_TRUE(app.click("gearAction"));
    EXPECT_TRUE(app.waitFor([&] { return screen.video().isRecording(); }))
        << "START did not start the video: " << app.log().toStdString();
    EXPECT_TRUE(waitForCapturedFragments(app, 1)) << "the video never held a second: " << app.log().toStdString();
    if (!app.click("videoStopControl", 1000)) {
        EXPECT_TRUE(app.click("topBar.stopVideo")) << "nothing stops the video";
    }
    QQuickItem* sheet = app.waitForItem("videoShareSheet", 120000);
    EXPECT_TRUE(sheet) << "the stopped video showed no share sheet: " << app.log().toStdString();
    return sheet;
}

// COPY PATH: what the clipboard then holds.
QString copyPath(JourneyApp& app)
{
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(app.click("shareSheet.copy"));
    EXPECT_TRUE(app.waitFor([] { return !QGuiApplication::clipboard()->text().isEmpty(); })) << "nothing copied";
    return QGuiApplication::clipboard()->text();
}

QStringList keptFiles(JourneyApp& app)
{
    return QDir(app.root().videoCapture().keptFolder()).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

TEST(Journey, SavedVideoShare)
{
    TempDir files;
    TempDir user;
    const QString videos = user.path() + "/Videos";
    QDir().mkpath(videos);
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QDir().mkpath(config);
    ASSERT_TRUE(writeFile(config + "/user-dirs.dirs", ("XDG_VIDEOS_DIR=\"" + videos + "\"\n").toUtf8()));
    JourneyApp app;
    QUuid id;
    ASSERT_NO_FATAL_FAILURE(launchWithAnImportedRiff(app, files.path(), id));
    ASSERT_NO_FATAL_FAILURE(openFromLibrary(app, id));
    RecordingScreenController* screen = app.root().recordingScreens().current();
    ASSERT_TRUE(screen);

    // SAVE on: the sheet is over the copy in the Videos folder, and that is what it hands out.
    QQuickItem* sheet = captureAVideo(app, *screen, true);
    ASSERT_TRUE(sheet);
    const QString copied = copyPath(app);
    EXPECT_EQ(QFileInfo(copied).absolutePath(), QFileInfo(videos).absoluteFilePath()) << copied.toStdString();
    EXPECT_EQ(sharedFiles(sheet), QList<QUrl>{QUrl::fromLocalFile(copied)});
    app.key(Qt::Key_Escape);
    ASSERT_TRUE(app.waitFor([&] { return !app.item("videoShareSheet"); })) << "the sheet stayed";
    EXPECT_TRUE(QFileInfo::exists(copied)) << "the handed-out copy went with the sheet";
    EXPECT_TRUE(decodedStreams(copied).contains("video"));
    EXPECT_TRUE(keptFiles(app).isEmpty()) << "a private file stayed: " << keptFiles(app).join(", ").toStdString();
    // The user names their copy, so the next one can take the sketch's title.
    const QString own = videos + "/mine.mp4";
    ASSERT_TRUE(QFile::rename(copied, own));

    // SAVE off: the sheet hands out a private file; a completed share discards the kept video,
    // and the file handed out stays.
    sheet = captureAVideo(app, *screen, false);
    ASSERT_TRUE(sheet);
    const QString handed = copyPath(app);
    // In a folder of its own beside the kept videos, under the name a saved copy would have.
    const QString handedFolder = QFileInfo(handed).absolutePath();
    EXPECT_EQ(QFileInfo(handedFolder).absolutePath(), QFileInfo(app.root().videoCapture().keptFolder()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(handed).fileName(), QFileInfo(copied).fileName());
    const QString saved = saveACopy(app, sheet, videos, QFileInfo(copied).fileName());
    ASSERT_FALSE(saved.isEmpty());
    ASSERT_TRUE(app.waitFor([&] { return !app.item("videoShareSheet"); })) << "the sheet stayed";
    EXPECT_FALSE(app.root().videoCapture().kept()) << "the shared video is still kept";
    EXPECT_TRUE(QFileInfo::exists(handed)) << "the handed-out file went with the sheet";
    EXPECT_TRUE(decodedStreams(handed).contains("video"));
    app.quit();

    // The next launch clears it.
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(app.waitFor([&] { return !QFileInfo::exists(handedFolder); })) << "the handed-out file outlived the launch";
    EXPECT_TRUE(QFileInfo::exists(own));
    app.quit();
}
