// Linked folders on real folders: what survives a damaged stored list or a missing folder, the
// stored form after add and remove, and which files a folder lists in which order.

#include "screens/library/qx_folder_bookmarks.h"
#include "support/patience.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace sorv;
using namespace sorv::test;

namespace {

const QString kKey = "sorv.folderBookmarks";

struct Folders : ::testing::Test {
    TempDir dir;
    QSettings defaults{dir.file("defaults.ini"), QSettings::IniFormat};

    QString folder(const QString& name)
    {
        const QString path = dir.file(name);
        QDir().mkpath(path);
        return path;
    }
    QStringList storedPaths()
    {
        QStringList paths;
        for (const QVariant& v : defaults.value(kKey).toList())
            paths.append(bookmarkPath(v.toByteArray()).value_or("?"));
        return paths;
    }
    QStringList names(const QXFolderBookmarks& b)
    {
        QStringList out;
        for (const auto& f : b.folders())
            out.append(f.name + (f.available ? "" : " (unavailable)"));
        return out;
    }
};

} // namespace

TEST_F(Folders, ABadEntryOrAMissingFolderNeverWipesTheList)
{
    const QString one = folder("one"), two = folder("two"), three = folder("three");
    {
        QXFolderBookmarks b(defaults, kKey);
        EXPECT_TRUE(b.folders().isEmpty()); // nothing stored yet
        b.add(one);
        b.add(two);
        b.add(three);
    }
    // One entry that is no bookmark at all, and a folder that went away.
    QVariantList stored = defaults.value(kKey).toList();
    stored.insert(1, QVariant(42));
    stored.insert(2, QByteArray("{not json"));
    defaults.setValue(kKey, stored);
    QDir(two).removeRecursively();

    QXFolderBookmarks b(defaults, kKey);
    QSignalSpy checked(&b, &QXFolderBookmarks::foldersChanged);
    EXPECT_EQ(names(b), (QStringList{"one", "two", "three"}));
    ASSERT_TRUE(checked.wait(kPatienceMs));
    EXPECT_EQ(names(b), (QStringList{"one", "two (unavailable)", "three"}));

    // The next write keeps the unreachable folder and drops only the unreadable entries.
    b.remove(QUuid::createUuid());
    EXPECT_EQ(storedPaths(), (QStringList{one, two, three}));
}

TEST_F(Folders, AddAndRemove)
{
    const QString one = folder("one");
    QXFolderBookmarks b(defaults, kKey);
    b.add(dir.file("no such folder"));
    b.add(dir.file("defaults.ini")); // a file, not a folder
    EXPECT_TRUE(b.folders().isEmpty());

    // The same folder twice, through a path that is not canonical the second time.
    b.add(one);
    b.add(dir.path() + "/./one/../one");
    ASSERT_EQ(b.folders().size(), 2);
    EXPECT_EQ(b.folders()[0].name, b.folders()[1].name);
    EXPECT_NE(b.folders()[0].id, b.folders()[1].id);
    EXPECT_EQ(storedPaths(), (QStringList{one, one}));

    b.remove(b.folders()[0].id);
    EXPECT_EQ(b.folders().size(), 1);
    EXPECT_EQ(storedPaths(), QStringList{one});
}

TEST_F(Folders, ListsAudioFilesInScalarOrderOffTheMainThread)
{
    const QString music = folder("music");
    QDir().mkpath(music + "/Sub");
    QDir().mkpath(music + "/folder.wav");
    // "é" twice: composed and decomposed sort as one; "Ａ" (U+FF21) sorts before "😀"
    // (U+1F600) by scalar value, though not by UTF-16 code unit.
    const QStringList files{"b.wav",      "A.WAV",          "c.txt",         ".hidden.mp3", "d.Flac",
                            "noext",      ".wav",           "x.aiff",        "e\u0301.m4a", "\u00e9.aac",
                            "\uFF21.caf", "\U0001F600.aif", "Sub/inner.wav", "y.ogg"};
    for (const QString& f : files)
        ASSERT_TRUE(writeFile(music + "/" + f, "x"));

    QStringList names;
    for (const QString& p : listAudioFiles(music))
        names.append(QFileInfo(p).fileName());
    const QStringList expected{".hidden.mp3", "A.WAV", "b.wav", "d.Flac", "folder.wav", "x.aiff"};
    ASSERT_GE(names.size(), expected.size() + 4);
    EXPECT_EQ(names.mid(0, expected.size()), expected);
    // The two spellings of "é" sit together, then U+FF21, then the emoji.
    const QStringList tail = names.mid(expected.size());
    EXPECT_EQ(tail[0].normalized(QString::NormalizationForm_C), QString("\u00e9.aac"));
    EXPECT_EQ(tail[1].normalized(QString::NormalizationForm_C), QString("\u00e9.m4a"));
    EXPECT_EQ(tail[2], QString("\uFF21.caf"));
    EXPECT_EQ(tail[3], QString("\U0001F600.aif"));
    EXPECT_TRUE(listAudioFiles(dir.file("gone")).isEmpty());

    // Through the model: the listing comes back queued; an unknown id gives nothing.
    QXFolderBookmarks b(defaults, kKey);
    b.add(music);
    QSignalSpy listed(&b, &QXFolderBookmarks::audioFilesListed);
    b.requestAudioFiles(b.folders()[0].id);
    EXPECT_EQ(listed.count(), 0);
    ASSERT_TRUE(listed.wait(kPatienceMs));
    EXPECT_EQ(listed[0][1].toStringList().size(), names.size());
    b.requestAudioFiles(QUuid::createUuid());
    ASSERT_EQ(listed.count(), 2);
    EXPECT_TRUE(listed[1][1].toStringList().isEmpty());
}

TEST_F(Folders, AFolderWhoseListingHangsIsNotAskedAgainUntilItReturns)
{
    const QString slow = folder("slow"), other = folder("other");
    ASSERT_TRUE(writeFile(slow + "/a.wav", "x"));
    // A listing that waits for the test, as one of a hung network mount would.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls{0};
    std::atomic<int> slowCalls{0};
    QXFolderBookmarks b(defaults, kKey, [&, released](const QByteArray& bookmark) {
        ++calls;
        if (bookmarkPath(bookmark) == slow) {
            ++slowCalls;
            released.wait();
        }
        return listLinkedFolder(bookmark);
    });
    b.add(slow);
    b.add(slow); // linked twice: one listing serves both
    b.add(other);
    QSignalSpy listed(&b, &QXFolderBookmarks::audioFilesListed);
    const QUuid first = b.folders()[0].id, second = b.folders()[1].id, third = b.folders()[2].id;

    b.requestAudioFiles(first);
    b.requestAudioFiles(second);
    b.requestAudioFiles(third);
    // The other folder answers while the slow one hangs in its listing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.count() == 1 && slowCalls.load() == 1; }, kPatienceMs));
    EXPECT_EQ(listed[0][0].toUuid(), third);
    EXPECT_TRUE(b.listingInFlight(slow));
    b.requestAudioFiles(first);
    b.requestAudioFiles(second);
    // The other folder's listing, asked for after them, has run and answered: a listing those two
    // had started would have been on its way before it.
    b.requestAudioFiles(third);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.count() == 2; }, kPatienceMs));
    EXPECT_EQ(listed[1][0].toUuid(), third);
    EXPECT_EQ(slowCalls.load(), 1) << "the slow folder was asked again while its listing hung";
    EXPECT_EQ(calls.load(), 3);

    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.count() == 4; }, kPatienceMs));
    EXPECT_EQ((QSet<QUuid>{listed[2][0].toUuid(), listed[3][0].toUuid()}), (QSet<QUuid>{first, second}));
    EXPECT_EQ(listed[2][1].toStringList(), QStringList{slow + "/a.wav"});
    EXPECT_FALSE(b.listingInFlight(slow));
    b.requestAudioFiles(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.count() == 6; }, kPatienceMs));
    EXPECT_EQ(calls.load(), 4);
}
