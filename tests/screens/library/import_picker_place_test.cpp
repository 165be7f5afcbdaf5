// Where the import picker stands: the folder a path typed into its field leads to (or why none),
// and the folder it opens in, remembered from the last import while that folder is there.

#include "screens/library/import_picker_place.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QSignalSpy>

using namespace sorv;
using namespace sorv::test;

TEST(ImportPickerPlace, ATypedPathLeadsToItsFolderOrSaysWhyNot)
{
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("Riffs/Old")));
    ASSERT_TRUE(writeFile(dir.file("Riffs/take.wav"), "RIFF"));
    QSettings defaults{dir.file("defaults.ini"), QSettings::IniFormat};
    ImportPickerPlace place(defaults);
    // Relative paths are resolved against this folder, so "Old" means Riffs/Old and ".." means the
    // temp dir itself.
    const QUrl shown = QUrl::fromLocalFile(dir.file("Riffs"));
    const struct {
        const char* what;
        QString typed;
        QString folder; // empty: refused
        QString error;
    } cases[] = {
        {"a whole path", dir.file("Riffs/Old"), dir.file("Riffs/Old"), ""},
        {"with spaces around and a slash after", "  " + dir.file("Riffs/Old") + "/ ", dir.file("Riffs/Old"), ""},
        {"from the folder shown", "Old", dir.file("Riffs/Old"), ""},
        {"up from the folder shown", "..", dir.path(), ""},
        {"home", "~", QDir::homePath(), ""},
        {"a file", dir.file("Riffs/take.wav"), "", "No folder at " + dir.file("Riffs/take.wav")},
        {"nothing there", "Nowhere", "", "No folder at " + dir.file("Riffs/Nowhere")},
        {"nothing typed", "  ", "", "Type a folder's path"},
    };
    // All rows go through one object and the last one is refused, so an error still stands when
    // clearError is tried below.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QUrl went = place.go(c.typed, shown);
        // The answer is a canonical path, so the expected folder is resolved too; otherwise a temp
        // dir behind a symlink would not compare equal.
        EXPECT_EQ(went, c.folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(QDir(c.folder).canonicalPath()));
        EXPECT_EQ(place.error(), c.error);
    }
    // Attached after the loop, so it counts clearError's signal alone.
    QSignalSpy cleared(&place, &ImportPickerPlace::errorChanged);
    place.clearError();
    EXPECT_EQ(place.error(), "");
    EXPECT_EQ(cleared.count(), 1);
}

TEST(ImportPickerPlace, OpensWhereTheLastImportCameFromWhileThatFolderIsThere)
{
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("Riffs")));
    QSettings defaults{dir.file("defaults.ini"), QSettings::IniFormat};
    ImportPickerPlace place(defaults);
    // With nothing remembered yet, the picker falls back to the home folder.
    EXPECT_EQ(place.start(), QUrl::fromLocalFile(QDir::homePath()));

    QSignalSpy moved(&place, &ImportPickerPlace::startChanged);
    place.remember(QUrl::fromLocalFile(dir.file("Riffs")));
    EXPECT_EQ(moved.count(), 1);
    // A second object over the same settings finds the folder, so remember() stored it there and
    // did not just keep it in `place`.
    EXPECT_EQ(ImportPickerPlace(defaults).start(), QUrl::fromLocalFile(dir.file("Riffs"))) << "a next launch";

    ASSERT_TRUE(QDir(dir.file("Riffs")).removeRecursively());
    // Nothing told `place` about the removal, so start() has to look at the disk when it is asked.
    EXPECT_EQ(place.start(), QUrl::fromLocalFile(QDir::homePath())) << "a folder that went";
}
