// J: a loop shared through the share sheet: its audio is written in this process's own private
// folder in the user's runtime folder, never under a name anyone can guess in the shared
// temporary folder (the program removes that folder as it quits, and a later launch what a killed
// one left; the launch tests show those).
#include "app/sorv_app.h"
#include "journeys/library_steps.h"
#include "journeys/share_sheet_steps.h"
#include "journeys/support/journey_app.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "session/recording_session.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

TEST(Journey, PrivateShares)
{
    TempDir runtime, files;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    JourneyApp app;
    QUuid id;
    ASSERT_NO_FATAL_FAILURE(launchWithAnImportedRiff(app, files.path(), id));
    ASSERT_NO_FATAL_FAILURE(openFromLibrary(app, id));
    // A loop over the middle of the riff.
    RecordingScreenController* screen = app.root().recordingScreens().current();
    ASSERT_TRUE(screen);
    screen->session().loop().setLoop(true, 0.5, 2.0);

    QQuickItem* sheet = openAudioShareSheet(app);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(app.waitForEvent("share.region")) << "not the loop's audio: " << app.log().toStdString();
    const QList<QUrl> shared = sharedFiles(sheet);
    ASSERT_EQ(shared.size(), 1);
    const QString path = shared.front().toLocalFile();
    EXPECT_TRUE(path.endsWith(" loop.wav")) << path.toStdString();
    const QString folder = QFileInfo(path).path();
    EXPECT_EQ(QFileInfo(folder).path(), runtime.path());
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("sorv-" + QString::number(::getpid()) + "-")) << folder.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "readable by others";
    EXPECT_TRUE(app.screenshot(QStringLiteral("private-shares")));
    app.quit();
}
