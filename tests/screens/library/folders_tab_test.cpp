// The FOLDERS tab's controller over real folders, a real store and the real import pipeline, in
// virtual time: when folders are listed again (and a hung one never twice), what a tap on a file
// does while an import runs or after the folder's access lapsed, and unlinking.

#include "screens/library/folders_tab.h"

#include "../../store/audio_fixtures.h"
#include "kit/manual_kit_scheduler.h"
#include "screens/library/import_pipeline.h"
#include "screens/library/library_notices.h"
#include "screens/library/qx_folder_bookmarks.h"
#include "store/sketches/sorv_store.h"
#include "suite/pellimar_shared.h"
#include "support/patience.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>

using namespace sorv;
using namespace sorv::test;

namespace {

struct FoldersTabRig : ::testing::Test {
    TempDir dir;
    QSettings defaults{dir.file("defaults.ini"), QSettings::IniFormat};
    PellimarShared noFamily{std::nullopt};
    SorvStore store{dir.file("Sorv"), &noFamily};
    ManualKitScheduler clock;

    // Listings asked for, by folder; a folder named "slow" answers once the test releases it. The
    // listing threads share these: one may still run when the test ends.
    struct Asked {
        std::mutex lock;
        QHash<QString, int> count;
    };
    std::shared_ptr<Asked> asked = std::make_shared<Asked>();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::unique_ptr<QXFolderBookmarks> folders;

    int haptics = 0;
    QString error;
    std::vector<LibraryNotice> notices;
    ImportPipeline pipeline{ImportPipeline::Services{[] {}, [] { return false; }, [](const SorvRecording&) {},
                                                     [this](const LibraryNotice& n) { notices.push_back(n); },
                                                     [this](const QString& e) { error = e; }, [] {},
                                                     [] { return QString(); }}};
    std::unique_ptr<FoldersTab> tab;

    void open()
    {
        folders = std::make_unique<QXFolderBookmarks>(defaults, "sorv.folderBookmarks",
                                                      [asked = asked, released = released](const QByteArray& bookmark) {
                                                          const QString path = bookmarkPath(bookmark).value_or("");
                                                          {
                                                              std::lock_guard guard(asked->lock);
                                                              ++asked->count[QFileInfo(path).fileName()];
                                                          }
                                                          if (path.endsWith("/slow"))
                                                              released.wait();
                                                          return listLinkedFolder(bookmark);
                                                      });
        tab = std::make_unique<FoldersTab>(FoldersTab::Services{
            *folders, store, pipeline, clock, [this](const QString& e) { error = e; }, [this] { ++haptics; }});
    }
    ~FoldersTabRig() override
    {
        if (released.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            release.set_value();
    }

    QString folder(const QString& name)
    {
        const QString path = dir.file(name);
        QDir().mkpath(path);
        return QDir(path).canonicalPath();
    }
    int askedFor(const QString& name)
    {
        std::lock_guard guard(asked->lock);
        return asked->count.value(name);
    }
    // The folder at `path` was asked for the `n`th time and its listing came back.
    bool listed(const QString& path, int n)
    {
        return QTest::qWaitFor(
            [&] { return askedFor(QFileInfo(path).fileName()) == n && !folders->listingInFlight(path); }, kPatienceMs);
    }
    // Whether a listing of `path` was asked for since its last one came back. The tab asks on this
    // thread (a folder is marked in flight at once) and only this thread's event loop takes a
    // listing's answer back, so right after the clock moved this says whether it asked anything.
    bool asking(const QString& path) { return folders->listingInFlight(path); }
    QVariantMap section(int i) { return tab->sections().value(i).toMap(); }
    QStringList fileNames(int i)
    {
        QStringList names;
        for (const QVariant& f : section(i).value("files").toList())
            names.append(f.toMap().value("name").toString());
        return names;
    }
};

} // namespace

TEST_F(FoldersTabRig, ListsWhenTheFoldersChangeAndEveryTwoSecondsWhileShowingButNeverAHungFolderTwice)
{
    const QString fast = folder("fast"), slow = folder("slow");
    ASSERT_TRUE(writeFile(fast + "/b.wav", "x"));
    ASSERT_TRUE(writeFile(fast + "/A.aiff", "x"));
    ASSERT_TRUE(writeFile(slow + "/s.wav", "x"));
    {
        QXFolderBookmarks setup(defaults, "sorv.folderBookmarks");
        setup.add(fast);
        setup.add(slow);
    }
    open();
    ASSERT_EQ(tab->sections().size(), 2);
    EXPECT_EQ(section(0).value("name"), "fast");
    EXPECT_FALSE(section(0).value("listed").toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return section(0).value("listed").toBool(); }, kPatienceMs));
    EXPECT_EQ(fileNames(0), (QStringList{"A.aiff", "b.wav"}));
    EXPECT_EQ(askedFor("fast"), 1);
    // The two folders are listed on pool threads of their own: the slow one may not have been asked yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return askedFor("slow") == 1; }, kPatienceMs));

    // Hidden: no listing however long.
    ASSERT_FALSE(asking(fast));
    clock.advance(10);
    EXPECT_FALSE(asking(fast));
    EXPECT_EQ(askedFor("fast"), 1);

    // Showing: at once, then every 2 s; the hung folder is not asked again meanwhile.
    tab->setShowing(true);
    ASSERT_TRUE(listed(fast, 2));
    clock.advance(1.9);
    EXPECT_FALSE(asking(fast));
    EXPECT_EQ(askedFor("fast"), 2);
    for (int n = 3; n <= 5; ++n) {
        clock.advance(2);
        ASSERT_TRUE(listed(fast, n));
    }
    EXPECT_EQ(askedFor("slow"), 1);
    EXPECT_FALSE(section(1).value("listed").toBool());
    // A tap on a file of the hung folder would hang the screen on it: it does nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return folders->listingStalled(slow); }, kPatienceMs));
    EXPECT_FALSE(folders->listingStalled(fast));
    tab->importFile(slow + "/s.wav", folders->folders()[1].id);
    EXPECT_FALSE(pipeline.running());
    EXPECT_TRUE(error.isEmpty());

    // A file added outside shows at the next listing, in its folder's section alone (the view
    // keeps the others' rows).
    QSignalSpy changed(tab->sectionsModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(tab->sectionsModel(), &QAbstractItemModel::modelReset);
    ASSERT_TRUE(writeFile(fast + "/c.mp3", "x"));
    clock.advance(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileNames(0).size() == 3; }, kPatienceMs));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 0);

    // The hung listing returns: the folder is listed, and asked again at the next turn.
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return section(1).value("listed").toBool(); }, kPatienceMs));
    EXPECT_EQ(fileNames(1), QStringList{"s.wav"});
    clock.advance(2);
    ASSERT_TRUE(listed(slow, 2));

    // A folder linked meanwhile is listed at once, hidden or not.
    tab->setShowing(false);
    const QString added = folder("added");
    QSignalSpy inserted(tab->sectionsModel(), &QAbstractItemModel::rowsInserted);
    tab->link(QUrl::fromLocalFile(added));
    ASSERT_EQ(tab->sections().size(), 3);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 2);
    EXPECT_TRUE(reset.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return section(2).value("listed").toBool(); }, kPatienceMs));
    EXPECT_TRUE(fileNames(2).isEmpty()); // the view says "No audio files (or access expired …)"
    // The link listed them all again; once those listings are back, the hidden tab asks for none.
    const QStringList linked{fast, slow, added};
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::none_of(linked.begin(), linked.end(), [&](const QString& p) { return asking(p); }); },
        kPatienceMs));
    const int before = askedFor("fast");
    clock.advance(10);
    for (const QString& path : linked) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(asking(path));
    }
    EXPECT_EQ(askedFor("fast"), before);
    EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(FoldersTabRig, ATapImportsTheFileUnlessAnImportRunsAndReportsAFolderWhoseAccessLapsed)
{
    const QString samples = folder("samples");
    ASSERT_TRUE(writeToneWav(samples + "/tone.wav", 0.2));
    ASSERT_TRUE(writeToneWav(samples + "/other.wav", 0.2));
    {
        QXFolderBookmarks setup(defaults, "sorv.folderBookmarks");
        setup.add(samples);
    }
    open();
    const QUuid id = folders->folders()[0].id;

    QSignalSpy finished(&pipeline, &ImportPipeline::finished);
    tab->importFile(samples + "/tone.wav", id);
    EXPECT_EQ(haptics, 1);
    ASSERT_TRUE(pipeline.running());
    EXPECT_EQ(pipeline.jobKey(), samples + "/tone.wav");
    EXPECT_EQ(pipeline.jobLabel(), "IMPORTING · tone.wav");
    // A tap on another row while it runs: nothing, not even the haptic.
    tab->importFile(samples + "/other.wav", id);
    EXPECT_EQ(haptics, 1);
    EXPECT_EQ(pipeline.jobKey(), samples + "/tone.wav");

    ASSERT_TRUE(finished.wait(kPatienceMs));
    ASSERT_EQ(store.recordings().size(), 1u);
    // A linked-folder file never opens by itself: a notice says it came in.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kicker, "IMPORTED");
    EXPECT_EQ(notices[0].id, store.recordings()[0].id);
    EXPECT_TRUE(error.isEmpty());

    // The folder goes away: the tap reports the lapsed access and imports nothing.
    ASSERT_TRUE(QDir().rename(samples, samples + "-gone"));
    tab->importFile(samples + "/other.wav", id);
    EXPECT_EQ(haptics, 2);
    EXPECT_FALSE(pipeline.running());
    EXPECT_EQ(error, "Folder access expired — re-add the folder.");
    EXPECT_EQ(store.recordings().size(), 1u);

    // Unlinking forgets the folder and its section at once.
    tab->unlink(id);
    EXPECT_EQ(haptics, 3);
    EXPECT_TRUE(tab->sections().isEmpty());
    EXPECT_TRUE(defaults.value("sorv.folderBookmarks").toList().isEmpty());
}
