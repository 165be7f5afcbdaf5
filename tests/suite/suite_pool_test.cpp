/*
 * Runs SuitePool against a throwaway group folder named by SORV_FAMILY_GROUP_DIR, so published
 * items land in `<group>/audio/<folder name>`. The tests write through publish and overwrite, then
 * check the outcome both through read, list and exists and by looking at the files on disk. Source
 * files are rewritten or deleted between calls, which is how a skipped or failed copy is told from
 * a real one.
 */
#include "suite/suite_pool.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace sorv;
using sorv::test::TempDir;
using sorv::test::readFile;
using sorv::test::writeFile;

namespace {

class SuitePoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("SORV_FAMILY_GROUP_DIR", group.path().toUtf8());
        writeFile(sources.file("a.wav"), "audio-1");
        writeFile(sources.file("p.bin"), "peaks-1");
    }
    void TearDown() override { qunsetenv("SORV_FAMILY_GROUP_DIR"); }

    // Duration, sample rate and creation date are fixed, so repeating a call with the same
    // arguments describes an unchanged item. Mind the order: `modified` comes before `updated`
    // here, while SuitePool::publish takes them the other way round.
    bool publish(const QString& id, const QString& name, double modified, double updated = 10.0,
                 const QString& app = QStringLiteral("sorv"))
    {
        return SuitePool::publish(id, app, "src", name, 2.0, 48000.0, Date{1.0}, Date{updated}, Date{modified},
                                  sources.file("a.wav"), sources.file("p.bin"));
    }
    QString pool() const { return group.path() + "/audio"; }

    TempDir group;
    TempDir sources;
};

} // namespace

TEST_F(SuitePoolTest, ItemIdsMapToOneFolder)
{
    EXPECT_EQ(SuitePool::folderName("sorv:ABC/1"), QStringLiteral("sorv_ABC_1"));
    // As path parts these would mean the pool's parent or the pool itself, so they must give no
    // folder name at all.
    for (const char* hostile : {"..", ".", ""})
        EXPECT_TRUE(SuitePool::folderName(QString::fromLatin1(hostile)).isEmpty()) << hostile;

    ASSERT_TRUE(publish("sorv:ABC/1", "one", 5.0));
    EXPECT_TRUE(QFileInfo(pool() + "/sorv_ABC_1/audio.wav").isFile());
    auto item = SuitePool::read("sorv:ABC/1");
    ASSERT_TRUE(item.has_value());
    // Both ':' and '/' became '_', so the id can't be rebuilt from the folder name.
    EXPECT_EQ(item->id, QStringLiteral("sorv:ABC/1"));
    // Unset although audio.wav was just found on disk; list() is what fills it in.
    EXPECT_FALSE(item->audioPath.has_value());
    // Dates are plain numbers and slashes are escaped in "suite.json".
    const QByteArray json = readFile(pool() + "/sorv_ABC_1/suite.json");
    EXPECT_TRUE(json.contains(R"("id":"sorv:ABC\/1")")) << json.toStdString();
    // The comma right after the 1 rules out "1.0".
    EXPECT_TRUE(json.contains(R"("createdAt":1,)")) << json.toStdString();
}

TEST_F(SuitePoolTest, PublishSkipsUnchangedItemsAndKeepsEarlierPeaks)
{
    ASSERT_TRUE(publish("x", "one", 5.0));
    writeFile(sources.file("a.wav"), "audio-2");
    // Name and dates match the stored item, so nothing is copied even though the bytes of a.wav
    // differ.
    EXPECT_FALSE(publish("x", "one", 5.0));
    EXPECT_EQ(readFile(pool() + "/x/audio.wav"), QByteArray("audio-1"));

    QFile::remove(sources.file("p.bin"));
    // A new name alone triggers a publish, which also brings in the "audio-2" bytes. The missing
    // peaks source is no failure.
    EXPECT_TRUE(publish("x", "renamed", 5.0));
    EXPECT_EQ(readFile(pool() + "/x/audio.wav"), QByteArray("audio-2"));
    EXPECT_EQ(readFile(pool() + "/x/peaks.bin"), QByteArray("peaks-1"));
    EXPECT_EQ(SuitePool::read("x")->name, QStringLiteral("renamed"));
}

TEST_F(SuitePoolTest, FailedCopyKeepsThePreviousAudio)
{
    ASSERT_TRUE(publish("x", "one", 5.0));
    QFile::remove(sources.file("a.wav"));
    testing::internal::CaptureStdout();
    // The later date, 6 against 5, gets this call past the unchanged check and on to the copy.
    EXPECT_FALSE(publish("x", "one", 6.0));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[SuitePool] publish copy failed for x: "),
              std::string::npos);
    EXPECT_EQ(readFile(pool() + "/x/audio.wav"), QByteArray("audio-1"));
}

TEST_F(SuitePoolTest, OverwriteKeepsTheFirstCreationDate)
{
    SuitePool::overwrite("n", "sorv", "s", "new", 1.0, 44100.0, "bytes", std::nullopt, Date{50.0});
    auto first = SuitePool::read("n");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->createdAt, Date{50.0});
    EXPECT_EQ(first->updatedAt, Date{50.0});
    // The date 70 replaces updatedAt and sourceModified, while createdAt stays at 50.
    SuitePool::overwrite("n", "sorv", "s", "new", 1.0, 44100.0, "bytes2", QByteArray("pk"), Date{70.0});
    auto second = SuitePool::read("n");
    EXPECT_EQ(second->createdAt, Date{50.0});
    EXPECT_EQ(second->updatedAt, Date{70.0});
    EXPECT_EQ(second->sourceModified, Date{70.0});
    EXPECT_EQ(readFile(pool() + "/n/peaks.bin"), QByteArray("pk"));
}

TEST_F(SuitePoolTest, ListSortsNewestFirstAndSkipsWhatIsNotAnItem)
{
    publish("old", "o", 1.0, 5.0);
    publish("new", "n", 1.0, 9.0);
    QFile::remove(pool() + "/new/peaks.bin");
    // Neither a loose file in the pool nor a folder without suite.json may be listed.
    writeFile(pool() + "/6F1C2A3B-0D4E-4F50-8A6B-7C8D9E0F1A2B.wav", "registry audio");
    QDir().mkpath(pool() + "/empty-folder");
    const auto items = SuitePool::list();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, QStringLiteral("new"));
    EXPECT_TRUE(items[0].audioPath.has_value());
    EXPECT_FALSE(items[0].peaksURL.has_value());
    EXPECT_TRUE(items[1].peaksURL.has_value());
}

TEST_F(SuitePoolTest, ReconcileAndRemoveStayInsideThePool)
{
    publish("keep", "k", 1.0);
    publish("gone", "g", 1.0);
    publish("theirs", "t", 1.0, 10.0, "vindle");
    // A sibling's item that claims a hostile id must not take the container with it.
    QDir().mkpath(pool() + "/evil");
    // It claims sourceApp "sorv" and an id that isn't kept below, so reconcile has reason to drop
    // it; as a path, ".." would be the group folder.
    writeFile(pool() + "/evil/suite.json",
              R"({"id":"..","sourceApp":"sorv","sourceId":"s","name":"e","durationSec":1,"sampleRate":1,)"
              R"("createdAt":1,"updatedAt":1,"sourceModified":1})");
    writeFile(group.file("registry.json"), "[]");

    SuitePool::reconcile("sorv", {"keep"});
    EXPECT_TRUE(SuitePool::exists("keep"));
    EXPECT_FALSE(SuitePool::exists("gone"));
    EXPECT_TRUE(SuitePool::exists("theirs"));
    SuitePool::remove("..");
    SuitePool::remove("../registry.json");
    EXPECT_TRUE(QFileInfo::exists(group.file("registry.json")));
    EXPECT_TRUE(QFileInfo(pool()).isDir());

    // An empty list means that none of this app's items are kept, not that there is nothing to do.
    SuitePool::reconcile("sorv", {});
    EXPECT_FALSE(SuitePool::exists("keep"));
    EXPECT_TRUE(SuitePool::exists("theirs"));
}
