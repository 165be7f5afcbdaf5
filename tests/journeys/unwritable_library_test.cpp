// J: a library that can't be written (its documents folder is a file, as on a broken home): the
// app says so as it opens, on the recording screen's card, naming the folder and why; the record
// disc shows dimmed, and a tap on it records nothing, instead of a take that would be lost at the
// next save.
#include "app/sorv_app.h"
#include "journeys/support/journey_app.h"
#include "screens/library/library_controller.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "session/recording_session.h"
#include "session/take_recorder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace sorv;
using namespace sorv::test;

TEST(Journey, UnwritableLibrary)
{
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("documents"), "a file where the documents folder goes"));
    qputenv("SORV_DOCUMENTS_DIR", dir.file("documents").toUtf8());
    JourneyApp app;
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(app.waitForEvent("store.unwritable")) << app.log().toStdString();
    // The first launch opens a new sketch; its screen says the library can't be kept.
    ASSERT_TRUE(app.waitFor([&] { return app.root().recordingScreens().current() != nullptr; }));
    QQuickItem* card = app.waitForItem("engineCardText");
    ASSERT_TRUE(card) << "nothing said on screen";
    EXPECT_TRUE(card->property("text").toString().startsWith("THE LIBRARY CAN'T BE SAVED"))
        << card->property("text").toString().toStdString();
    // Which folder, and the system's reason.
    QQuickItem* detail = app.waitForItem("engineCardDetail");
    ASSERT_TRUE(detail) << "the card names no folder";
    const QString said = detail->property("text").toString();
    EXPECT_TRUE(said.contains(dir.file("documents"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR))) ||
                said.contains(QString::fromLocal8Bit(std::strerror(EEXIST))))
        << said.toStdString();
    // The disc doesn't look armed.
    QQuickItem* record = app.waitForItem("clusterRecord");
    ASSERT_TRUE(record);
    auto* disc = record->findChild<QQuickItem*>("recordDisc");
    ASSERT_TRUE(disc);
    EXPECT_TRUE(app.waitFor([&] { return disc->opacity() < 0.5; })) << "the disc is lit: " << disc->opacity();
    EXPECT_TRUE(app.screenshot(QStringLiteral("unwritable-library")));

    // Record is refused, the card can be put away, and a second tap is refused again. A tap is
    // taken on this thread: once its refusal is logged, a take it started would be arming (or
    // recording) by now.
    RecordingScreenController* screen = app.root().recordingScreens().current();
    ASSERT_TRUE(screen);
    const TakeRecorder& take = screen->session().take();
    const int refusals = app.eventCount("detail.startTake.fail");
    ASSERT_TRUE(app.click("clusterRecord"));
    ASSERT_TRUE(app.waitForEvent("detail.startTake.fail", refusals + 1)) << app.log().toStdString();
    EXPECT_FALSE(take.isArming() || take.isOverdubbing()) << "the refused tap started a take";
    ASSERT_TRUE(app.click("engineCardButton"));
    ASSERT_TRUE(app.click("clusterRecord"));
    ASSERT_TRUE(app.waitForEvent("detail.startTake.fail", refusals + 2)) << app.log().toStdString();
    EXPECT_FALSE(take.isArming() || take.isOverdubbing()) << "the refused tap started a take";
    EXPECT_LT(disc->opacity(), 0.5);

    // The library's own line says it too.
    ASSERT_TRUE(app.click("topBar.library"));
    ASSERT_TRUE(app.waitFor([&] { return app.root().library().statusError().startsWith("THE LIBRARY CAN'T BE SAVED"); }))
        << app.root().library().statusError().toStdString();
    app.quit();
    EXPECT_EQ(app.eventCount("engine.rec.first"), 0) << "a take recorded into nowhere";
    EXPECT_EQ(app.eventCount("take.save.ERR"), 0) << app.log().toStdString();
}
