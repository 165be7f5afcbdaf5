// J11: "Send to Vindle" from the library's row menu: offered for a sketch recorded since launch
// (its row follows the sketch's length), it hands a copy to the share sheet; a name far longer
// than a file name can be (300 characters, typed into the rename sheet) still gets a copy, under
// a name that fits, and SAVE A COPY… saves it under that name; a WAV that went missing is made
// again from the tape; and a copy that fails, or a sketch with neither, is said in the library's
// status row.
#include "app/sorv_app.h"
#include "journeys/library_steps.h"
#include "journeys/share_sheet_steps.h"
#include "journeys/support/first_take.h"
#include "journeys/support/journey_app.h"
#include "journeys/support/tone_rig.h"
#include "screens/library/library_controller.h"
#include "store/sketches/sorv_store.h"
#include "support/qml_items.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace sorv;
using namespace sorv::test;


TEST(Journey, LibrarySend)
{
    ToneRig sound;
    JourneyApp app;
    ASSERT_NO_FATAL_FAILURE(launchOnANewSketch(app, sound));
    // A take recorded in this launch.
    ASSERT_NO_FATAL_FAILURE(recordATake(app, sound));
    ASSERT_NO_FATAL_FAILURE(goToLibrary(app));
    ASSERT_FALSE(app.root().store().recordings().empty());
    const QUuid id = app.root().store().recordings().front().id;
    ASSERT_GT(app.root().store().find(id)->lengthSamples, 0);

    // Send to Vindle is offered for it at once, and hands a copy to the share sheet.
    const QString first = sendAndClose(app, id);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(QFileInfo(first).isFile());

    // Renamed to 300 characters: still a copy, under a name that fits a file system.
    QQuickItem* row = rowOf(app, id);
    ASSERT_TRUE(row);
    clickCentre(app.window(), row, Qt::RightButton);
    QQuickItem* rename = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        return (rename = findButton(app.window()->contentItem(), "Rename")) != nullptr && popupOpened(rename);
    }));
    app.clickAt(rename);
    QQuickItem* field = app.waitForItem("nameField");
    ASSERT_TRUE(field) << "Rename showed no sheet";
    field->forceActiveFocus();
    app.key(Qt::Key_A, Qt::ControlModifier);
    const QString longName = QString("a long evening riff ").repeated(15);
    app.typeText(longName);
    ASSERT_TRUE(app.click("saveButton"));
    ASSERT_TRUE(app.waitFor([&] { return app.root().store().find(id)->name == longName.trimmed(); }))
        << "the rename was not saved";
    QQuickItem* sheet = sendFromTheRow(app, id);
    ASSERT_TRUE(sheet);
    const QString named = sharedFiles(sheet).front().toLocalFile();
    EXPECT_TRUE(QFileInfo(named).isFile());
    EXPECT_LE(QFileInfo(named).fileName().toUtf8().size(), 255);
    EXPECT_TRUE(QFileInfo(named).fileName().startsWith("a long evening riff a long")) << named.toStdString();
    EXPECT_TRUE(named.endsWith(".wav"));
    EXPECT_EQ(app.root().library().statusError(), "");
    // SAVE A COPY… proposes that name, and the copy is saved under it.
    const QString music = QDir::homePath() + "/Music";
    ASSERT_TRUE(QDir().mkpath(music));
    EXPECT_FALSE(saveACopy(app, sheet, music, QFileInfo(named).fileName()).isEmpty());

    // A render that went missing is made again from the tape and sent.
    const SorvRecording* sketch = app.root().store().find(id);
    ASSERT_TRUE(sketch);
    const QString wav = app.root().store().wavPath(*sketch);
    const QByteArray rendered = readFile(wav);
    ASSERT_FALSE(rendered.isEmpty());
    ASSERT_TRUE(QFile::remove(wav));
    const QString again = sendAndClose(app, id);
    ASSERT_FALSE(again.isEmpty()) << "no copy of a sketch whose WAV had gone";
    EXPECT_EQ(readFile(wav), rendered);
    EXPECT_EQ(readFile(again), rendered);

    // Without its tape as well, the row says why nothing was sent.
    ASSERT_TRUE(QFile::remove(wav));
    const QString tape = app.root().store().tapePath(id);
    ASSERT_TRUE(QFile::rename(tape, tape + ".away"));
    QQuickItem* missing = sendItemOf(app, id);
    ASSERT_TRUE(missing);
    app.clickAt(missing);
    ASSERT_TRUE(app.waitFor([&] {
        QQuickItem* line = app.item("statusRow");
        return line && line->property("text").toString().startsWith("NOT SENT · the WAV is missing");
    })) << "a missing WAV was not said: " << app.root().library().statusError().toStdString();
    EXPECT_FALSE(app.item("shareSheet"));
    ASSERT_TRUE(QFile::rename(tape + ".away", tape));

    // A copy that can't be made is said in the status row: the exports folder is a file now.
    const QString exports = app.root().library().services().exportsFolder;
    ASSERT_TRUE(QDir(exports).removeRecursively());
    ASSERT_TRUE(writeFile(exports, "not a folder"));
    QQuickItem* send = sendItemOf(app, id);
    ASSERT_TRUE(send);
    app.clickAt(send);
    ASSERT_TRUE(app.waitFor([&] {
        QQuickItem* line = app.item("statusRow");
        return line && line->property("text").toString().startsWith("NOT SENT · ");
    })) << "the failed copy was not said: " << app.log().toStdString();
    EXPECT_FALSE(app.item("shareSheet"));
    EXPECT_TRUE(app.screenshot(QStringLiteral("library-send")));
    app.quit();
}
