// J3: rename a sketch in the library → the recording screen's title shows the new name, the
// sketch keeps one WAV render, under the new name, and its copy in Exports under the old name
// goes; the same for a rename in the title field. A
// click on the canvas takes the keyboard back from the title field (Space plays again), and
// Escape leaves it with the name as it was.
#include "app/sorv_app.h"
#include "audio/sorv_audio_engine.h"
#include "journeys/library_steps.h"
#include "journeys/support/journey_app.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/suite_publisher.h"
#include "support/qml_items.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace sorv;
using namespace sorv::test;

namespace {

// The WAV files in the sketch's folder.
QStringList rendersOf(JourneyApp& app, const QUuid& id)
{
    return QDir(app.root().store().folder(id)).entryList({"*.wav"}, QDir::Files);
}

// The one render is named after the sketch and holds its audio (the import's render, moved).
void expectOneRenderNamedAfter(JourneyApp& app, const QUuid& id, const QByteArray& audio, const char* when)
{
    const SorvRecording* sketch = app.root().store().find(id);
    ASSERT_TRUE(sketch);
    const QString render = app.root().store().wavPath(*sketch);
    ASSERT_TRUE(app.waitFor([&] { return QFileInfo::exists(render); })) << when << ": no render named after it";
    // The rename's publish to the family (which makes a render when it finds none) has run.
    ASSERT_TRUE(app.waitFor([&] { return app.root().store().publisher().inFlight() == 0; }))
        << when << ": the publish never settled";
    EXPECT_EQ(rendersOf(app, id), QStringList{QFileInfo(render).fileName()}) << when;
    EXPECT_EQ(readFile(render), audio) << when;
}

} // namespace

TEST(Journey, Rename)
{
    TempDir files;
    JourneyApp app;
    QUuid id;
    ASSERT_NO_FATAL_FAILURE(launchWithAnImportedRiff(app, files.path(), id));
    const SorvRecording* imported = app.root().store().find(id);
    ASSERT_TRUE(imported);
    ASSERT_EQ(rendersOf(app, id).size(), 1);
    const QByteArray audio = readFile(app.root().store().wavPath(*imported));
    ASSERT_GT(audio.size(), 44);

    // Sent to Vindle first: its copy in Exports, under its name.
    const QString firstCopy = sendAndClose(app, id);
    ASSERT_FALSE(firstCopy.isEmpty());

    // The list's row → Rename → a new name → Save.
    QQuickItem* row = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (row = rowOf(app, id)) != nullptr; }));
    clickCentre(app.window(), row, Qt::RightButton);
    QQuickItem* rename = nullptr;
    // Clicked once the menu's opening transition is over.
    ASSERT_TRUE(app.waitFor([&] {
        return (rename = findButton(app.window()->contentItem(), "Rename")) != nullptr && popupOpened(rename);
    })) << "the row's menu has no Rename";
    app.clickAt(rename);
    QQuickItem* field = app.waitForItem("nameField");
    ASSERT_TRUE(field) << "Rename showed no sheet";
    field->forceActiveFocus();
    app.key(Qt::Key_A, Qt::ControlModifier);
    app.typeText(QStringLiteral("Evening riff"));
    ASSERT_TRUE(app.click("saveButton"));
    ASSERT_TRUE(app.waitFor([&] { return app.root().store().find(id)->name == "Evening riff"; }))
        << "the rename was not saved";
    ASSERT_NO_FATAL_FAILURE(expectOneRenderNamedAfter(app, id, audio, "renamed in the library"));
    // The copy under the old name goes; the next send makes one under the new name.
    EXPECT_TRUE(app.waitFor([&] { return !QFileInfo::exists(firstCopy); })) << "the old name's copy stayed in Exports";
    const QString secondCopy = sendAndClose(app, id);
    EXPECT_EQ(QFileInfo(secondCopy).fileName(), "Evening riff.wav");

    // The recording screen's title shows it.
    ASSERT_NO_FATAL_FAILURE(openFromLibrary(app, id));
    QQuickItem* title = app.waitForItem("titleField");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), "Evening riff");

    // A rename in the title field: the same one render, under that name.
    title->forceActiveFocus();
    app.key(Qt::Key_A, Qt::ControlModifier);
    app.typeText(QStringLiteral("Night riff"));
    app.key(Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([&] { return app.root().store().find(id)->name == "Night riff"; }))
        << "the title field's name was not saved";
    ASSERT_NO_FATAL_FAILURE(expectOneRenderNamedAfter(app, id, audio, "renamed in the title field"));
    EXPECT_TRUE(app.waitFor([&] { return !QFileInfo::exists(secondCopy); })) << "the old name's copy stayed in Exports";

    // A click into the title field gives it the keyboard; a click on the canvas takes it back,
    // and the keys are the screen's shortcuts again: Space plays, the name stays.
    RecordingScreenController* screen = app.root().recordingScreens().current();
    ASSERT_TRUE(screen);
    QQuickItem* canvas = app.waitForItem("recordingCanvas");
    ASSERT_TRUE(canvas);
    app.clickAt(title);
    ASSERT_TRUE(app.waitFor([&] { return title->hasActiveFocus(); })) << "a click gave the title field no keyboard";
    app.clickAt(canvas);
    EXPECT_FALSE(title->hasActiveFocus()) << "the title field kept the keyboard after a click on the canvas";
    app.key(Qt::Key_Space);
    EXPECT_TRUE(app.waitFor([&] { return screen->engine().transport().isPlaying(); })) << "Space did not play";
    app.key(Qt::Key_Space);
    EXPECT_TRUE(app.waitFor([&] { return !screen->engine().transport().isPlaying(); })) << "Space did not stop";
    EXPECT_EQ(title->property("text").toString(), "Night riff");
    EXPECT_EQ(app.root().store().find(id)->name, "Night riff");

    // Escape leaves the field with the name as it was before the typing.
    app.clickAt(title);
    ASSERT_TRUE(app.waitFor([&] { return title->hasActiveFocus(); }));
    app.key(Qt::Key_End);
    app.typeText(QStringLiteral(" rw"));
    EXPECT_EQ(title->property("text").toString(), "Night riff rw") << "a focused field takes the shortcut letters";
    app.key(Qt::Key_Escape);
    EXPECT_FALSE(title->hasActiveFocus()) << "Escape did not leave the title field";
    EXPECT_EQ(title->property("text").toString(), "Night riff");
    ASSERT_NO_FATAL_FAILURE(expectOneRenderNamedAfter(app, id, audio, "after Escape"));
    EXPECT_EQ(app.root().store().find(id)->name, "Night riff");
    EXPECT_TRUE(app.screenshot(QStringLiteral("rename")));
    ASSERT_NO_FATAL_FAILURE(goToLibrary(app));
    EXPECT_EQ(rowOf(app, id)->property("displayName").toString(), "Night riff");
    app.quit();
}
