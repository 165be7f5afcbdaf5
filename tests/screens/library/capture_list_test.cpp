// The captures list on a real folder: a capture shows up through the file-system watcher without
// anyone asking, also when the folder is made after the list started; a burst of changes is read
// once, off the main thread; an import's removal and its rescan make one burst; a discard removes
// the file, and a listing taken before it doesn't bring it back; the capture import source names
// and logs the capture.

#include "library_fixture.h"

#include "../../store/audio_fixtures.h"
#include "screens/library/capture_list.h"
#include "screens/library/import_pipeline.h"
#include "store/sketches/audio_import.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Lets the watcher's notice arrive (real time, bounded), without moving the virtual clock.
bool waitForScheduled(ManualKitScheduler& clock, std::size_t count = 1)
{
    QElapsedTimer waited;
    waited.start();
    while (clock.pending() < count && waited.elapsed() < 5000)
        settle();
    return clock.pending() >= count;
}

// Lets a read on the pool come back (real time, bounded).
bool waitForCount(const CaptureList& list, int count)
{
    QElapsedTimer waited;
    waited.start();
    while (list.count() != count && waited.elapsed() < 5000)
        settle();
    return list.count() == count;
}

} // namespace

TEST(CaptureListWatch, ACaptureAppearsWithoutARescanEvenInAFolderMadeLater)
{
    TempDir group;
    const QString folder = group.path() + "/sorv-captures";
    ManualKitScheduler clock;
    QThreadPool pool;
    CaptureList list(folder, clock, pool);
    EXPECT_EQ(list.count(), 0);

    // The plug-in makes the folder at its first capture: the parent's watch sees it.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(waitForScheduled(clock));
    clock.advance(CaptureList::kSettleSeconds);
    EXPECT_TRUE(list.watcher().directories().contains(folder));

    // Three files in one burst: one read, kSettleSeconds after the first change.
    ASSERT_TRUE(writeCaptureFile(folder, "Capture 2025-01-02 10.11.12.345.caf", 83.6));
    ASSERT_TRUE(writeCaptureFile(folder, "Capture 2025-01-02 10.11.13.000.caf", 0.5));
    ASSERT_TRUE(writeFile(folder + "/notes.txt", "not a capture"));
    ASSERT_TRUE(waitForScheduled(clock));
    for (int i = 0; i < 20; ++i)
        settle();
    EXPECT_EQ(clock.pending(), 1u);
    EXPECT_EQ(list.count(), 0);
    clock.advance(CaptureList::kSettleSeconds);
    EXPECT_EQ(list.count(), 0) << "the folder is read on the pool, its listing comes back by a queued call";
    ASSERT_TRUE(waitForCount(list, 2));
    // Newest name first; the row's name is lower case without the extension.
    const QModelIndex first = list.index(1, 0);
    EXPECT_EQ(list.data(first, CaptureList::NameRole).toString(), "capture 2025-01-02 10.11.12.345");
    EXPECT_EQ(list.data(first, CaptureList::DurationTextRole).toString(), "1:23");
    EXPECT_EQ(list.data(list.index(0, 0), CaptureList::DurationTextRole).toString(), "0:00");

    // Discard removes the file and the row at once; the read that follows agrees.
    list.discard(list.data(list.index(0, 0), CaptureList::PathRole).toString());
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(QDir(folder).entryList({"*.caf"}).size(), 1);
    ASSERT_TRUE(waitForScheduled(clock));
    clock.advance(CaptureList::kSettleSeconds);
    for (int i = 0; i < 20; ++i)
        settle();
    EXPECT_EQ(list.count(), 1);
}

TEST(CaptureListWatch, AListingTakenBeforeADiscardDoesNotBringTheCaptureBack)
{
    TempDir group;
    ASSERT_TRUE(writeCaptureFile(group.path(), "Capture 2025-01-02 10.11.12.345.caf", 0.5));
    ManualKitScheduler clock;
    QThreadPool pool;
    CaptureList list(group.path(), clock, pool);
    ASSERT_TRUE(waitForCount(list, 1));

    // A read lists the folder on the pool; its answer is still queued when the capture is discarded.
    list.rescan();
    clock.advance(CaptureList::kSettleSeconds);
    pool.waitForDone();
    list.discard(list.captures().front().url);
    EXPECT_EQ(list.count(), 0);
    for (int i = 0; i < 20; ++i)
        settle();
    EXPECT_EQ(list.count(), 0) << "the listing taken before the discard brought the capture back";
}

TEST(CaptureListWatch, AnImportsRemovalAndItsRescanAreReadOnce)
{
    TempDir group;
    ASSERT_TRUE(writeCaptureFile(group.path(), "Capture 2025-01-02 10.11.12.345.caf", 0.5));
    ASSERT_TRUE(writeCaptureFile(group.path(), "Capture 2025-01-02 10.11.13.000.caf", 0.5));
    ManualKitScheduler clock;
    QThreadPool pool;
    CaptureList list(group.path(), clock, pool);
    ASSERT_TRUE(waitForCount(list, 2)) << "the first read starts at once";
    EXPECT_EQ(clock.pending(), 0u);

    // The import removes its capture on the pool and the pipeline then asks for a rescan; the
    // watcher hears the removal too: one read for both.
    int resets = 0;
    QObject::connect(&list, &QAbstractItemModel::modelReset, [&] { ++resets; });
    CaptureInbox::remove(list.captures().front().url);
    list.rescan();
    for (int i = 0; i < 20; ++i)
        settle();
    EXPECT_EQ(clock.pending(), 1u);
    EXPECT_EQ(list.count(), 2) << "nothing is read before the burst settles";
    clock.advance(CaptureList::kSettleSeconds);
    ASSERT_TRUE(waitForCount(list, 1));
    for (int i = 0; i < 20; ++i)
        settle();
    EXPECT_EQ(clock.pending(), 0u);
    EXPECT_EQ(resets, 1);
}

TEST(CaptureListImport, TheSourceKeepsTheNamesCaseAndLogsWholeSeconds)
{
    LibraryRig rig;
    TempDir group;
    ASSERT_TRUE(writeCaptureFile(group.path(), "Capture 2025-01-02 10.11.12.345.caf", 83.6));
    const auto pending = CaptureInbox::pending(group.path());
    ASSERT_EQ(pending.size(), 1u);
    const ImportSource source = captureImportSource(*rig.store, pending[0]);
    EXPECT_EQ(source.key, pending[0].url);
    EXPECT_EQ(source.name, "Capture 2025-01-02 10.11.12.345");
    EXPECT_TRUE(source.capture);

    std::optional<AudioImport> result;
    bool answered = false;
    testing::internal::CaptureStdout();
    source.run([](double) { ADD_FAILURE() << "a capture reports no progress"; },
               [&](std::optional<AudioImport> r) {
                   result = std::move(r);
                   answered = true;
               });
    QElapsedTimer waited;
    waited.start();
    while (!answered && waited.elapsed() < 20000)
        settle();
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.has_value());
    EXPECT_NE(log.find("capture.import  name=Capture 2025-01-02 10.11.12.345 dur=83s"), std::string::npos) << log;
    EXPECT_EQ(result->recording.name, "capture 2025-01-02 10.11.12.345");
    EXPECT_FALSE(result->trimmed);
    EXPECT_EQ(result->keptLabel, "1:23");
    EXPECT_FALSE(QFileInfo::exists(pending[0].url));

    // The same capture again: gone, so the import fails and says why.
    answered = false;
    testing::internal::CaptureStdout();
    source.run({}, [&](std::optional<AudioImport> r) {
        result = std::move(r);
        answered = true;
    });
    waited.restart();
    while (!answered && waited.elapsed() < 20000)
        settle();
    const std::string failLog = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(result.has_value());
    EXPECT_NE(failLog.find("capture.import.fail  name=Capture 2025-01-02 10.11.12.345 "), std::string::npos) << failLog;
}
