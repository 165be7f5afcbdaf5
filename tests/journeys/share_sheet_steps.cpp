/*
 * Drives the share sheet the way a user does, by clicks on the sheet and its save dialog, and
 * reads the result back from QML properties and from the disk. Both save helpers go through
 * sayTheDialogsSave, which ends at the click on Save; each then waits for its own outcome, a copy
 * and a closed sheet or a question about replacing. Failures are recorded without ending the test
 * and come back as null, false or an empty value, so callers check the result before going on.
 */
#include "journeys/share_sheet_steps.h"

#include "journeys/support/journey_app.h"
#include "support/qml_items.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTest>

namespace sorv::test {

QQuickItem* openAudioShareSheet(JourneyApp& app)
{
    if (!app.click("topBar.share")) {
        ADD_FAILURE() << "no share button";
        return nullptr;
    }
    // SHARE…, the last of the share targets.
    if (!app.click("shareTarget3")) {
        ADD_FAILURE() << "the share targets never showed";
        return nullptr;
    }
    QQuickItem* sheet = app.waitForItem("exportShareSheet");
    // The sheet is returned even when its files are still not listed as the wait runs out; a
    // caller that needs one checks sharedFiles.
    if (!sheet)
        ADD_FAILURE() << "SHARE… showed no share sheet: " << app.log().toStdString();
    else
        app.waitFor([&] { return !sharedFiles(sheet).isEmpty(); });
    return sheet;
}

QList<QUrl> sharedFiles(QQuickItem* sheet)
{
    // A missing property, or one of another type, gives an empty list, just like a sheet with no
    // files.
    return sheet->property("urls").value<QList<QUrl>>();
}

QString outcomeOf(QQuickItem* sheet)
{
    // A hidden line counts as no outcome, whatever text it still holds.
    QQuickItem* line = findItem(sheet, QStringLiteral("shareSheetOutcome"));
    return line && line->isVisible() ? line->property("text").toString() : QString();
}

namespace {

// SAVE A COPY… → the save dialog, checked to start in `folder` proposing `name` → its Save.
bool sayTheDialogsSave(JourneyApp& app, QQuickItem* sheet, const QString& folder, const QString& name)
{
    QQuickItem* save = findItem(sheet, QStringLiteral("shareSheet.save"));
    QObject* dialog = sheet->findChild<QObject*>(QStringLiteral("saveCopyDialog"));
    if (!save || !dialog) {
        ADD_FAILURE() << "the sheet has no SAVE A COPY…";
        return false;
    }
    app.clickAt(save);
    QQuickItem* field = nullptr;
    // The field is looked up only once the dialog says it is visible, so a wait that succeeds
    // leaves it set.
    if (!app.waitFor([&] { return dialog->property("visible").toBool() && (field = app.item("fileNameTextField")); })) {
        ADD_FAILURE() << "SAVE A COPY… showed no save dialog";
        return false;
    }
    // A wrong folder or name is reported here and Save is clicked all the same; the callers then
    // look for the file at `folder`/`name`, not where the dialog pointed.
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(folder));
    EXPECT_EQ(field->property("text").toString(), name);
    EXPECT_FALSE(findButton(app.window()->contentItem(), QStringLiteral("Open"))) << "the save dialog says Open";
    // Clicked once the dialog's opening transition is over.
    QQuickItem* button = nullptr;
    if (!app.waitFor([&] {
            return (button = findButton(app.window()->contentItem(), QStringLiteral("Save"))) != nullptr &&
                popupOpened(button);
        })) {
        ADD_FAILURE() << "the save dialog has no Save button";
        return false;
    }
    app.clickAt(button);
    // True says only that Save was clicked; what came of it is the caller's to wait for.
    return true;
}

} // namespace

QString saveACopy(JourneyApp& app, QQuickItem* sheet, const QString& folder, const QString& name)
{
    // A saved copy closes the sheet (and may take it away).
    const QPointer<QQuickItem> shown(sheet);
    if (!sayTheDialogsSave(app, sheet, folder, name))
        return {};
    const QString saved = QDir(folder).filePath(name);
    // A destroyed sheet turns the QPointer null and counts as closed. The file alone would not do:
    // one already there would satisfy the wait at once.
    if (!app.waitFor([&] { return QFileInfo::exists(saved) && (!shown || !shown->isVisible()); })) {
        ADD_FAILURE() << "no copy at " << saved.toStdString() << "; the sheet says \""
                      << (shown ? outcomeOf(shown) : QString()).toStdString() << "\"";
        return {};
    }
    return saved;
}

QString saveOverTheFileThere(JourneyApp& app, QQuickItem* sheet, const QString& folder, const QString& name,
                             const std::function<void()>& whileKept)
{
    const QString there = QDir(folder).filePath(name);
    // The copy to come must differ from these bytes, since REPLACE is recognised by the content
    // changing; an identical copy would run into the timeout.
    const QByteArray before = readFile(there);
    const QPointer<QQuickItem> shown(sheet);
    // Empty when the sheet is gone or the question is missing or hidden, so the same call serves
    // to wait for the question and for its going.
    const auto asked = [&] {
        QQuickItem* question = shown ? findItem(shown, QStringLiteral("shareSheetReplaceQuestion")) : nullptr;
        return question && question->isVisible() ? question->property("text").toString() : QString();
    };
    // Save: the sheet asks, and the file stays as it was.
    if (!sayTheDialogsSave(app, sheet, folder, name))
        return {};
    if (!app.waitFor([&] { return !asked().isEmpty(); })) {
        ADD_FAILURE() << "Save over " << there.toStdString() << " asked nothing; the sheet says \""
                      << (shown ? outcomeOf(shown) : QString()).toStdString() << "\"";
        return {};
    }
    EXPECT_TRUE(asked().contains(name)) << asked().toStdString();
    EXPECT_EQ(readFile(there), before) << "the file was replaced before the user said so";
    // KEEP IT: nothing is copied and the sheet stays.
    app.clickAt(findItem(sheet, QStringLiteral("shareSheet.keep")));
    EXPECT_TRUE(app.waitFor([&] { return asked().isEmpty(); }));
    EXPECT_TRUE(shown && shown->isVisible()) << "KEEP IT closed the sheet";
    EXPECT_EQ(readFile(there), before);
    // Runs with the question closed and the old file in place. It must leave the sheet open and
    // the file alone, as the second Save starts from both.
    if (whileKept)
        whileKept();
    // Save again, then REPLACE: the copy takes the file's place and the sheet closes.
    if (!sayTheDialogsSave(app, sheet, folder, name) || !app.waitFor([&] { return !asked().isEmpty(); })) {
        ADD_FAILURE() << "the second Save asked nothing";
        return {};
    }
    app.clickAt(findItem(sheet, QStringLiteral("shareSheet.replace")));
    if (!app.waitFor([&] { return readFile(there) != before && (!shown || !shown->isVisible()); })) {
        ADD_FAILURE() << "REPLACE left " << there.toStdString() << " as it was; the sheet says \""
                      << (shown ? outcomeOf(shown) : QString()).toStdString() << "\"\n"
                      << app.log().toStdString();
        return {};
    }
    return there;
}

QStringList decodedStreams(const QString& file)
{
    QProcess ffprobe;
    // Prints one bare type per line, so a film with sound gives "video" and "audio" as two
    // entries.
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type", "-of",
                                              "csv=p=0", file});
    // An ffprobe that can't start, takes over 30 s or exits with an error gives the same empty
    // list.
    if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0)
        return {};
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace sorv::test
