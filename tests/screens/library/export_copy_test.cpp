// The send copy in the exports folder: names made safe and bounded, one name per owning sketch,
// a sketch's own copy replaced, a file the app didn't make never touched.

#include "screens/library/export_copy.h"

#include "support/fifo_watchdog.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace sorv;
using namespace sorv::test;

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

TEST(ExportCopyNames, SafeOneComponentAndBounded)
{
    EXPECT_EQ(exportFileName("a/b"), "a-b.wav");
    EXPECT_EQ(exportFileName("Recording · Jan 2 · 3:04PM"), "Recording · Jan 2 · 3-04PM.wav");
    EXPECT_EQ(exportFileName("tab\there\\x"), "tab-here-x.wav");
    EXPECT_EQ(exportFileName("riff", 2), "riff 2.wav");
    // 200 three-byte characters: cut to fit 255 bytes with the suffix, on a character boundary.
    const QString longName(200, QChar(0x266B));
    for (int ordinal : {1, 2, 999}) {
        const QString name = exportFileName(longName, ordinal);
        EXPECT_LE(name.toUtf8().size(), 255);
        EXPECT_GE(name.toUtf8().size(), 250);
        EXPECT_TRUE(name.endsWith(ordinal == 1 ? QString(".wav") : QString(" %1.wav").arg(ordinal)));
    }
}

TEST(ExportCopyOwners, SameNamesGetTheirOwnCopiesAndForeignFilesStay)
{
    TempDir dir;
    const QString folder = dir.path() + "/Sorv/Exports";
    const QString a = dir.file("a.wav"), b = dir.file("b.wav");
    ASSERT_TRUE(put(a, "render of A") && put(b, "render of B"));
    const QUuid sketchA = QUuid::createUuid(), sketchB = QUuid::createUuid(), sketchC = QUuid::createUuid();

    EXPECT_EQ(copyToExports(folder, sketchA, "riff", a), folder + "/riff.wav");
    EXPECT_EQ(copyToExports(folder, sketchB, "riff", b), folder + "/riff 2.wav");
    // Sending again replaces each sketch's own copy, under its own name.
    ASSERT_TRUE(put(a, "render of A, later"));
    EXPECT_EQ(copyToExports(folder, sketchA, "riff", a), folder + "/riff.wav");
    EXPECT_EQ(copyToExports(folder, sketchB, "riff", b), folder + "/riff 2.wav");
    EXPECT_EQ(contents(folder + "/riff.wav"), "render of A, later");
    EXPECT_EQ(contents(folder + "/riff 2.wav"), "render of B");

    // A file put there by hand, or a folder, is never replaced.
    ASSERT_TRUE(put(folder + "/mine.wav", "the user's own"));
    ASSERT_TRUE(QDir().mkpath(folder + "/dir.wav"));
    EXPECT_EQ(copyToExports(folder, sketchC, "mine", a), folder + "/mine 2.wav");
    EXPECT_EQ(copyToExports(folder, sketchC, "dir", a), folder + "/dir 2.wav");
    EXPECT_EQ(contents(folder + "/mine.wav"), "the user's own");

    // A copy the user deleted frees its name; the hidden record is not listed as a copy.
    ASSERT_TRUE(QFile::remove(folder + "/riff.wav"));
    EXPECT_EQ(copyToExports(folder, sketchB, "riff", b), folder + "/riff 2.wav");
    EXPECT_EQ(copyToExports(folder, sketchC, "riff", a), folder + "/riff.wav");
    EXPECT_TRUE(QFileInfo(folder + "/" + kExportOwnersFile).isFile());
    EXPECT_FALSE(QFileInfo::exists(folder + "/.owners.json.wav"));

    // A render that can't be read fails and leaves nothing behind.
    EXPECT_EQ(copyToExports(folder, sketchA, "gone", dir.file("missing.wav")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(folder + "/gone.wav"));
}

TEST(ExportCopyNames, NamesFarOverTheLimitAreCopiedUnderNamesThatFit)
{
    TempDir dir;
    const QString folder = dir.path() + "/Sorv/Exports";
    const QString render = dir.file("render.wav");
    ASSERT_TRUE(put(render, "render"));
    // 300 ASCII and 100 CJK characters: the names a rename sheet takes. The copy and its
    // temporary both fit, and a second sketch of that name still gets " 2".
    for (const QString& name : {QString(300, QChar('n')), QString(100, QChar(0x97F3))}) {
        SCOPED_TRACE(name.left(3).toStdString());
        QString failure;
        const auto first = copyToExports(folder, QUuid::createUuid(), name, render, &failure);
        ASSERT_TRUE(first) << failure.toStdString();
        const auto second = copyToExports(folder, QUuid::createUuid(), name, render, &failure);
        ASSERT_TRUE(second) << failure.toStdString();
        for (const QString& copy : {*first, *second}) {
            EXPECT_LE(QFileInfo(copy).fileName().toUtf8().size(), 255);
            EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(name.left(60)));
            EXPECT_EQ(contents(copy), "render");
        }
        EXPECT_TRUE(first->endsWith(".wav"));
        EXPECT_TRUE(second->endsWith(" 2.wav"));
    }
    // A failure says why.
    QString failure;
    EXPECT_EQ(copyToExports(folder, QUuid::createUuid(), "gone", dir.file("missing.wav"), &failure), std::nullopt);
    EXPECT_TRUE(failure.contains("missing.wav")) << failure.toStdString();
}

TEST(ExportCopyOwners, TheRecordIsNeverReadFromAFifoNorWrittenThroughALink)
{
    // A FIFO at the record's name would never end its read; a link there would carry the record
    // into a file outside the folder. Either is replaced by the record itself.
    TempDir dir;
    const QString exports = dir.file("Exports");
    const QString outside = dir.file("outside.txt");
    ASSERT_TRUE(QDir().mkpath(exports));
    ASSERT_TRUE(put(dir.file("source.wav"), "RIFF audio"));
    ASSERT_TRUE(put(outside, "the user's own"));
    const QString record = exports + "/" + kExportOwnersFile;
    const struct {
        const char* what;
        std::function<bool()> put;
    } intruders[] = {
        {"a FIFO", [&] { return makeFifo(record); }},
        {"a link to a file outside", [&] { return QFile::link(outside, record); }},
        {"a link to a FIFO", [&] { return makeFifo(dir.file("fifo")) && QFile::link(dir.file("fifo"), record); }},
    };
    for (const auto& intruder : intruders) {
        SCOPED_TRACE(intruder.what);
        QFile::remove(record);
        QFile::remove(dir.file("fifo"));
        ASSERT_TRUE(intruder.put());
        FifoWatchdog watchdog({record, dir.file("fifo")}, std::chrono::seconds(5));
        const QUuid owner = QUuid::createUuid();
        const auto copy = copyToExports(exports, owner, "riff", dir.file("source.wav"));
        ASSERT_TRUE(copy);
        EXPECT_EQ(contents(*copy), "RIFF audio");
        EXPECT_FALSE(watchdog.fired()) << "read the FIFO";
        EXPECT_EQ(contents(outside), "the user's own");
        const QFileInfo written(record);
        EXPECT_TRUE(written.isFile() && !written.isSymLink());
        EXPECT_TRUE(contents(record).contains(QFileInfo(*copy).fileName().toUtf8()));
        QFile::remove(*copy);
    }
    // Nor is the render copied from a FIFO in its place.
    ASSERT_TRUE(makeFifo(dir.file("render.wav")));
    FifoWatchdog watchdog({dir.file("render.wav")}, std::chrono::seconds(5));
    EXPECT_EQ(copyToExports(exports, QUuid::createUuid(), "fifo", dir.file("render.wav")), std::nullopt);
    EXPECT_FALSE(watchdog.fired()) << "read the FIFO";
}

// A renamed sketch's copy under its old name goes, as the owners file gives it to that sketch;
// its copy under the new name, another sketch's copy of the old name, a file the user put there
// and a link stay.
TEST(ExportCopyOwners, ARenameRemovesTheSketchsCopiesUnderItsOldName)
{
    TempDir dir;
    const QString folder = dir.path() + "/Exports";
    const QString a = dir.file("a.wav"), b = dir.file("b.wav");
    ASSERT_TRUE(put(a, "render of A") && put(b, "render of B"));
    const QUuid sketchA = QUuid::createUuid(), sketchB = QUuid::createUuid();
    ASSERT_EQ(copyToExports(folder, sketchA, "riff", a), folder + "/riff.wav");
    ASSERT_EQ(copyToExports(folder, sketchB, "riff", b), folder + "/riff 2.wav");
    ASSERT_EQ(copyToExports(folder, sketchA, "evening", a), folder + "/evening.wav");
    ASSERT_TRUE(put(folder + "/mine.wav", "the user's"));
    ASSERT_TRUE(QFile::link(folder + "/mine.wav", folder + "/link.wav"));

    removeEarlierCopies(folder, sketchA, "evening");
    EXPECT_FALSE(QFileInfo::exists(folder + "/riff.wav")) << "the old name's copy was left behind";
    EXPECT_EQ(contents(folder + "/evening.wav"), "render of A");
    EXPECT_EQ(contents(folder + "/riff 2.wav"), "render of B");
    EXPECT_EQ(contents(folder + "/mine.wav"), "the user's");
    EXPECT_TRUE(QFileInfo(folder + "/link.wav").isSymLink());

    // The freed name is the first free one again, and B's copy keeps its own.
    EXPECT_EQ(copyToExports(folder, sketchB, "riff", b), folder + "/riff 2.wav");
    const QUuid sketchC = QUuid::createUuid();
    EXPECT_EQ(copyToExports(folder, sketchC, "riff", b), folder + "/riff.wav");

    // Renaming B away: its copy goes; C's stays.
    removeEarlierCopies(folder, sketchB, "dawn");
    EXPECT_FALSE(QFileInfo::exists(folder + "/riff 2.wav"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/riff.wav"));
}
