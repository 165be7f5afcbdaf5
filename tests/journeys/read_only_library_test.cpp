// J: the sketch's folder turns read-only while the app runs (a disk remounted, a permission taken
// away). The take recorded then can't be saved: the status line says so and offers RETRY, the card
// names the folder and the system's reason as it does for a library found so at launch, and the
// record disc dims and refuses the next take. Made writable again, the sketch left for the library
// describes only the audio its tape holds; back on the sketch, a click on RETRY saves the take.
#include "app/sorv_app.h"
#include "journeys/library_steps.h"
#include "journeys/support/first_take.h"
#include "journeys/support/journey_app.h"
#include "journeys/support/tone_rig.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "session/recording_session.h"
#include "store/sketches/sorv_store.h"
#include "support/qml_items.h"
#include "support/read_only_switch.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace sorv;
using namespace sorv::test;

namespace {

// The length "meta.json" in `folder` gives (-1 when it can't be read).
std::int64_t describedLength(const QString& folder)
{
    const QByteArray meta = readFile(folder + "/meta.json");
    const auto described = SorvRecording::decode(std::string_view(meta.constData(), std::size_t(meta.size())));
    return described ? described->lengthSamples : -1;
}

std::int64_t tapeFrames(const QString& tape)
{
    return QFileInfo(tape).size() / 8;
}

} // namespace

TEST(Journey, ReadOnlyLibrary)
{
    ReadOnlySwitch readOnly; // before the app starts its threads
    ASSERT_TRUE(readOnly.failure().isEmpty()) << readOnly.failure().toStdString();
    ToneRig sound;
    JourneyApp app;
    ASSERT_NO_FATAL_FAILURE(launchOnANewSketch(app, sound));
    ASSERT_NO_FATAL_FAILURE(recordATake(app, sound));
    const QUuid id = app.root().recordingScreens().current()->session().sketch().id;
    SorvStore& store = app.root().store();
    const QString folder = store.folder(id);
    const QString tape = store.tapePath(id);
    const std::int64_t firstTake = tapeFrames(tape);
    ASSERT_GT(firstTake, 0);

    // The folder turns read-only; the next take records and can't be saved.
    ASSERT_TRUE(readOnly.makeReadOnly(folder)) << readOnly.failure().toStdString();
    QQuickItem* record = app.waitForItem("clusterRecord");
    ASSERT_TRUE(record);
    app.clickAt(record);
    ASSERT_TRUE(app.waitForEvent("engine.rec.first", 2)) << app.log().toStdString();
    ASSERT_TRUE(sound.waitForServer(1000)) << "the server stood still";
    app.clickAt(record);
    ASSERT_TRUE(app.waitForEvent("take.save.ERR", 1)) << app.log().toStdString();
    QQuickItem* line = app.waitForItem("takeSaveText");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->property("text").toString(), QString::fromUtf8("TAKE NOT SAVED \u2014 WRITE FAILED \u00B7 RETRY"));
    // The card: the library can't keep a take, which folder, and why.
    QQuickItem* card = app.waitForItem("engineCardText");
    ASSERT_TRUE(card) << "nothing said of the library";
    EXPECT_TRUE(card->property("text").toString().startsWith("THE LIBRARY CAN'T BE SAVED"))
        << card->property("text").toString().toStdString();
    QQuickItem* detail = app.waitForItem("engineCardDetail");
    ASSERT_TRUE(detail) << "the card names no folder";
    const QString said = detail->property("text").toString();
    EXPECT_TRUE(said.contains(folder)) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromLocal8Bit(std::strerror(EROFS))) ||
                said.contains(QString::fromLocal8Bit(std::strerror(EACCES))))
        << said.toStdString();
    // The disc dims, and a tap on it records nothing.
    auto* disc = record->findChild<QQuickItem*>("recordDisc");
    ASSERT_TRUE(disc);
    EXPECT_TRUE(app.waitFor([&] { return disc->opacity() < 0.5; })) << "the disc is lit: " << disc->opacity();
    EXPECT_TRUE(app.screenshot(QStringLiteral("read-only-library")));
    const int refusals = app.eventCount("detail.startTake.fail");
    app.clickAt(record);
    ASSERT_TRUE(app.waitForEvent("detail.startTake.fail", refusals + 1)) << app.log().toStdString();
    EXPECT_EQ(app.eventCount("engine.rec.first"), 2) << "a take recorded into a folder that can't keep it";

    // Writable again. Leaving for the library stores the sketch: its description claims only the
    // take its tape holds, not the one still in memory.
    ASSERT_TRUE(readOnly.makeWritable(folder)) << readOnly.failure().toStdString();
    ASSERT_NO_FATAL_FAILURE(goToLibrary(app));
    EXPECT_EQ(tapeFrames(tape), firstTake);
    EXPECT_EQ(describedLength(folder), firstTake);

    // Back on the sketch, a click on RETRY saves the take; the card goes and the disc lights.
    ASSERT_NO_FATAL_FAILURE(openFromLibrary(app, id));
    line = app.waitForItem("takeSaveText");
    ASSERT_TRUE(line);
    ASSERT_TRUE(app.waitFor([&] { return line->parentItem()->opacity() == 1.0; }));
    QTest::mouseClick(app.window(), Qt::LeftButton, {}, lastWordCentre(line));
    ASSERT_TRUE(app.waitForEvent("take.save.ok", 2)) << app.log().toStdString();
    EXPECT_TRUE(app.waitFor([&] { return app.item("engineCardText") == nullptr; })) << "the card stayed";
    record = app.waitForItem("clusterRecord");
    ASSERT_TRUE(record);
    disc = record->findChild<QQuickItem*>("recordDisc");
    ASSERT_TRUE(disc);
    EXPECT_TRUE(app.waitFor([&] { return disc->opacity() > 0.5; })) << "the disc stayed dim: " << disc->opacity();
    EXPECT_GT(tapeFrames(tape), firstTake);
    EXPECT_EQ(describedLength(folder), tapeFrames(tape));
    // What the quit stores claims no more.
    app.quit();
    EXPECT_EQ(describedLength(folder), tapeFrames(tape));
}
