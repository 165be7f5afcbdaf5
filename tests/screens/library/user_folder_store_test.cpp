// The family's folder store on real folders in a temporary family group: the stored form and
// its fallbacks, relinking, which entries a listing shows (cloud placeholders among them), and
// which requested folders count as inside a linked one.

#include "screens/library/user_folder_store.h"

#include "platform/base/settings.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

struct UserFolders : ::testing::Test {
    TempDir group;
    TempDir dir;

    void SetUp() override
    {
        qputenv("SORV_FAMILY_GROUP_DIR", group.path().toUtf8());
        Settings::user()->clear();
    }
    void TearDown() override { qunsetenv("SORV_FAMILY_GROUP_DIR"); }

    QString folder(const QString& name)
    {
        const QString path = dir.file(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return QDir(path).canonicalPath();
    }
    static QStringList names(const std::vector<FolderFile>& files)
    {
        QStringList out;
        for (const FolderFile& f : files)
            out.append(f.displayName);
        return out;
    }
    static QStringList names(const std::vector<FolderSubdir>& dirs)
    {
        QStringList out;
        for (const FolderSubdir& d : dirs)
            out.append(d.name);
        return out;
    }
    static QByteArray stored(QSettings& settings) { return settings.value(UserFolderStore::kKey).toByteArray(); }
};

} // namespace

TEST(PlaceholderNames, NeedAtLeastOneCharacterBeforeTheSuffix)
{
    const struct {
        const char* entry;
        const char* logical; // nullptr: not a placeholder
    } cases[] = {
        {".Take.WAV.icloud", "Take.WAV"},
        {".Take.wav.ICLOUD", "Take.wav"},
        {".a.icloud", "a"},
        {".icloud", nullptr}, // the bare suffix: nothing before it
        {"..icloud", nullptr}, // the leading dot and the suffix's own dot, no name between
        {"Take.wav.icloud", nullptr}, // not hidden
        {".Take.wav", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto logical = UserFolderStore::placeholderName(QString::fromUtf8(c.entry));
        if (c.logical)
            EXPECT_EQ(logical, QString::fromUtf8(c.logical)) << c.entry;
        else
            EXPECT_FALSE(logical) << c.entry;
    }
}

TEST_F(UserFolders, ListsAudioFilesAndPlaceholdersByNameIgnoringCaseAndSubfoldersWithoutPackages)
{
    const QString music = folder("Music");
    for (const char* name : {"b.wav", "A.aiff", "c.MP3", "notes.txt", ".hidden.wav", ".DS_Store", ".Take.WAV.icloud",
                             ".notes.txt.icloud", ".icloud", "..icloud", ".wav.icloud"})
        ASSERT_TRUE(writeFile(music + "/" + name, "x")) << name;
    for (const char* name : {"take.wav", "Song.band", "Loops", "apps.app", ".git", "beats"})
        ASSERT_TRUE(QDir().mkpath(music + "/" + name));
    ASSERT_TRUE(writeFile(music + "/Loops/inner.flac", "x"));

    const auto linked = UserFolderStore::add(music, Date{100});
    ASSERT_TRUE(linked);
    const auto files = UserFolderStore::files(*linked);
    EXPECT_EQ(names(files), (QStringList{"A.aiff", "b.wav", "c.MP3", "Take.WAV"}));
    const FolderFile& placeholder = files[3];
    EXPECT_EQ(placeholder.url, music + "/.Take.WAV.icloud");
    EXPECT_EQ(placeholder.logicalURL, music + "/Take.WAV");
    EXPECT_EQ(placeholder.cloud, CloudFileState::cloud);
    EXPECT_EQ(files[0].cloud, CloudFileState::local);
    EXPECT_EQ(files[0].url, files[0].logicalURL);
    // Nothing downloads here: the placeholder stays in the cloud.
    EXPECT_FALSE(UserFolderStore::startDownload(placeholder, *linked));
    EXPECT_FALSE(UserFolderStore::isAvailableLocally(placeholder.logicalURL, *linked));
    EXPECT_TRUE(UserFolderStore::isAvailableLocally(files[0].url, *linked));

    EXPECT_EQ(names(UserFolderStore::subfolders(*linked)), (QStringList{"beats", "Loops", "take.wav"}));
    EXPECT_EQ(names(UserFolderStore::files(*linked, music + "/Loops")), QStringList{"inner.flac"});
}

TEST_F(UserFolders, ContainmentComparesCanonicalPathsWithCase)
{
    const QString root = folder("Music");
    folder("Music/Sub/Deeper");
    const QString lower = folder("music"); // another folder on a file system that tells case apart
    folder("Music2");
    const QString outside = folder("outside");
    ASSERT_TRUE(QFile::link(outside, root + "/escape"));
    ASSERT_TRUE(QFile::link(root + "/Sub", root + "/alias"));

    const struct {
        std::optional<QString> requested;
        std::optional<QString> contained;
    } cases[] = {
        {std::nullopt, root},
        {root, root},
        {root + "/", root},
        {root + "/Sub", root + "/Sub"},
        {root + "/Sub/Deeper/..", root + "/Sub"},
        {root + "/alias", root + "/Sub"}, // the canonical path, not the link
        {root + "/escape", std::nullopt}, // a link that leads outside
        {root + "/Sub/../../outside", std::nullopt},
        {lower, std::nullopt},
        {dir.file("Music2"), std::nullopt}, // shares the folder's name as a prefix only
        {dir.path(), std::nullopt},
        {root + "/missing", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserFolderStore::containedURL(c.requested, root), c.contained)
            << c.requested.value_or("(none)").toStdString();
    }

    // Listings of a directory outside are empty.
    ASSERT_TRUE(writeFile(outside + "/secret.wav", "x"));
    ASSERT_TRUE(writeFile(lower + "/other.wav", "x"));
    const auto linked = UserFolderStore::add(root, Date{1});
    ASSERT_TRUE(linked);
    EXPECT_TRUE(UserFolderStore::files(*linked, root + "/escape").empty());
    EXPECT_TRUE(UserFolderStore::files(*linked, lower).empty());
    EXPECT_TRUE(UserFolderStore::subfolders(*linked, dir.path()).empty());
}

TEST_F(UserFolders, StoredInTheFamilySuiteAndMirroredNewestFirst)
{
    const QString one = folder("one"), two = folder("two");
    EXPECT_TRUE(UserFolderStore::load().empty());
    EXPECT_FALSE(UserFolderStore::add(dir.file("no such folder"), Date{1}));
    EXPECT_FALSE(UserFolderStore::add(dir.file("one/../missing"), Date{1}));

    const auto a = UserFolderStore::add(one, Date{10});
    const auto b = UserFolderStore::add(two + "/", Date{20});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->name, "two");
    EXPECT_EQ(UserFolderStore::load(), (std::vector<UserFolder>{*b, *a}));

    // The stored form: a JSON array of {id, name, bookmarkData, addedAt}, the same in both stores.
    auto suite = Settings::suite(group.path());
    const QByteArray data = stored(*suite);
    EXPECT_EQ(data, stored(*Settings::user()));
    const QJsonArray array = QJsonDocument::fromJson(data).array();
    ASSERT_EQ(array.size(), 2);
    const QJsonObject first = array[0].toObject();
    EXPECT_EQ(first.value("id").toString(), a->id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(first.value("name").toString(), "one");
    EXPECT_EQ(first.value("addedAt").toDouble(), 10.0);
    EXPECT_EQ(QByteArray::fromBase64(first.value("bookmarkData").toString().toLatin1()), a->bookmarkData);

    // Linking a folder again leaves one link to it: the new one.
    const auto again = UserFolderStore::add(dir.file("./one"), Date{30});
    ASSERT_TRUE(again);
    EXPECT_EQ(UserFolderStore::load(), (std::vector<UserFolder>{*again, *b}));

    // Removing an unknown id writes the list back unchanged; a known one drops it.
    suite->remove(UserFolderStore::kKey);
    suite->sync();
    UserFolderStore::remove(QUuid::createUuid());
    EXPECT_EQ(UserFolderStore::decode(stored(*Settings::suite(group.path()))), (std::vector<UserFolder>{*again, *b}));
    UserFolderStore::remove(b->id);
    EXPECT_EQ(UserFolderStore::load(), std::vector<UserFolder>{*again});
}

TEST_F(UserFolders, FallbacksAndUnreadableData)
{
    const QString one = folder("one");
    const auto a = UserFolderStore::add(one, Date{1});
    ASSERT_TRUE(a);

    // Only the app's own copy: it serves.
    auto suite = Settings::suite(group.path());
    suite->remove(UserFolderStore::kKey);
    suite->sync();
    EXPECT_EQ(UserFolderStore::load(), std::vector<UserFolder>{*a});

    // Undecodable data in the suite reads as none; the app's copy is not tried.
    for (const QByteArray& bad : {QByteArray("{not json"), QByteArray("[{\"id\":\"x\"}]"),
                                  QByteArray("[{\"name\":\"a\",\"bookmarkData\":\"\",\"addedAt\":1}]")}) {
        suite->setValue(UserFolderStore::kKey, bad);
        suite->sync();
        EXPECT_TRUE(UserFolderStore::load().empty()) << bad.constData();
    }

    // Without the family group the app's settings serve alone, with the warning line.
    qputenv("SORV_FAMILY_GROUP_DIR", "/proc/no-such-group");
    testing::internal::CaptureStdout();
    EXPECT_EQ(UserFolderStore::load(), std::vector<UserFolder>{*a});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("UserDefaults(suiteName:) returned nil"), std::string::npos);
}

TEST_F(UserFolders, AFolderReplacedAtItsPathIsUnreachable)
{
    const QString one = folder("one");
    ASSERT_TRUE(writeFile(one + "/a.wav", "x"));
    const auto linked = UserFolderStore::add(one, Date{1});
    ASSERT_TRUE(linked);
    EXPECT_EQ(UserFolderStore::resolve(*linked), one);

    // Another folder of the same name: the link is stale, so nothing is listed through it. (The
    // old folder lives on under another name meanwhile, so the new one can't reuse its inode.)
    ASSERT_TRUE(QDir().rename(one, one + "-old"));
    folder("one");
    ASSERT_TRUE(writeFile(one + "/b.wav", "x"));
    EXPECT_FALSE(UserFolderStore::resolve(*linked));
    EXPECT_TRUE(UserFolderStore::files(*linked).empty());
    EXPECT_FALSE(UserFolderStore::isAvailableLocally(one + "/b.wav", *linked));

    // Linking it again replaces nothing that still resolves, and the stale link stays stored.
    const auto relinked = UserFolderStore::add(one, Date{2});
    ASSERT_TRUE(relinked);
    EXPECT_EQ(UserFolderStore::load(), (std::vector<UserFolder>{*relinked, *linked}));
    EXPECT_EQ(names(UserFolderStore::files(*relinked)), QStringList{"b.wav"});
}
