#include "store/sketches/take_saver.h"

#include "../platform/small_filesystem.h"
#include "platform/files/atomic_file.h"
#include "store_test_support.h"
#include "support/patience.h"
#include "support/read_only_switch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// What this process's open descriptors name inside `folder` (a replaced file as "… (deleted)").
QStringList descriptorsIn(const QString& folder)
{
    const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    QStringList found;
    DIR* fds = ::opendir("/proc/self/fd");
    while (const dirent* entry = fds ? ::readdir(fds) : nullptr) {
        char target[4096];
        const ssize_t n = ::readlinkat(::dirfd(fds), entry->d_name, target, sizeof target);
        const QString name = QString::fromLocal8Bit(target, n > 0 ? n : 0);
        if (name.startsWith(prefix))
            found << name;
    }
    if (fds)
        ::closedir(fds);
    return found;
}

ssize_t failingWrite(int, const void*, std::size_t)
{
    errno = EIO;
    return -1;
}

// A beforeWrite step the test releases by hand.
struct Gate {
    std::function<void()> release;
    TakeSaver::BeforeWrite step()
    {
        return [this](std::function<void()> ready) { release = std::move(ready); };
    }
};

} // namespace

TEST(TakeSaver, SavesRunStrictlyInRequestOrder)
{
    StoreRig rig(false);
    auto store = rig.open();
    TakeSaver& saver = store->takeSaver();
    SorvRecording a = sketchWithTake(48000), b = sketchWithTake(48000);
    ASSERT_TRUE(store->save(a).ok());
    ASSERT_TRUE(store->save(b).ok());

    Gate gate;
    std::vector<std::pair<qint64, QUuid>> finished;
    QObject::connect(&saver, &TakeSaver::saveFinished,
                     [&](qint64 g, const QUuid& id) { finished.emplace_back(g, id); });
    saver.save(filledTape(48000, 0.1f), a, gate.step());
    SorvRecording a2 = a;
    a2.layerSnapshots.push_back(a.layerSnapshots[0]);
    a2.layerSnapshots[1].createdAt = Date{a.layerSnapshots[0].createdAt.seconds + 1};
    saver.save(filledTape(96000, 0.2f), a2);
    saver.save(filledTape(48000, 0.3f), b);
    EXPECT_EQ(saver.flight(a.id)->first, 2);
    ASSERT_TRUE(saver.saving().has_value());
    EXPECT_EQ(saver.saving()->id, a.id);

    // Nothing is written while the first save waits for its step.
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(store->tapePath(a.id)));
    EXPECT_FALSE(QFileInfo::exists(store->tapePath(b.id)));
    ASSERT_TRUE(gate.release);
    gate.release();
    ASSERT_TRUE(saver.waitForSaves(60000));
    ASSERT_EQ(finished.size(), 3u);
    EXPECT_EQ(finished[0], std::make_pair(qint64(1), a.id));
    EXPECT_EQ(finished[1], std::make_pair(qint64(2), a.id));
    EXPECT_EQ(finished[2], std::make_pair(qint64(3), b.id));
    EXPECT_EQ(QFileInfo(store->tapePath(a.id)).size(), 96000 * 8);
    const SorvRecording* stored = store->find(a.id);
    ASSERT_EQ(stored->layerSnapshots.size(), 2u);
    EXPECT_FALSE(stored->layerSnapshots[0].pending.has_value());
    EXPECT_FALSE(stored->layerSnapshots[1].pending.has_value());
    EXPECT_FALSE(saver.saving().has_value());
    EXPECT_TRUE(saver.unsaved().isEmpty());
}

TEST(TakeSaver, AKillAfterTheTapeIsWrittenLeavesTheTakeInTheLayerList)
{
    // The tape and its render are written on the worker, the final description afterwards on the
    // main thread. Here the main thread never gets to it, as after a kill at that moment: the
    // next load still lists the take the tape holds, with no loss to report.
    StoreRig rig(false);
    auto store = rig.open();
    SorvRecording sketch = sketchWithTake(48000, 48000.0, false);
    ASSERT_TRUE(store->save(sketch).ok());
    store->takeSaver().save(filledTape(48000, 0.1f), sketch);
    ASSERT_TRUE(store->takeSaver().waitForSaves(60000));

    SorvRecording next = sketch;
    WaveformLayer take = sketch.layerSnapshots[0];
    take.startSample = 48000;
    take.createdAt = Date::now();
    take.pending = true;
    next.layerSnapshots.push_back(take);
    next.lengthSamples = 96000;
    store->takeSaver().save(filledTape(96000, 0.2f), next);
    const QString tape = store->tapePath(sketch.id), wav = store->wavPath(next);
    for (int i = 0; i < 1200 && (QFileInfo(tape).size() != 96000 * 8 || QFileInfo(wav).size() != 44 + 96000 * 4); ++i)
        QThread::msleep(25); // no event is handled meanwhile
    ASSERT_EQ(QFileInfo(tape).size(), 96000 * 8);
    ASSERT_EQ(QFileInfo(wav).size(), 44 + 96000 * 4);

    auto relaunched = rig.open();
    const SorvRecording* found = relaunched->find(sketch.id);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->layerSnapshots.size(), 2u);
    EXPECT_FALSE(found->layerSnapshots[1].pending.has_value());
    EXPECT_EQ(found->lengthSamples, 96000);
    EXPECT_TRUE(relaunched->takeSaver().lost().isEmpty());
}

TEST(TakeSaver, ATapeStampedWithinAClockTickBeforeItsTakeStillConfirmsIt)
{
    // A file's time is the kernel's coarse clock read to the millisecond, a take's time the precise
    // clock: a tape written just after its take was made may carry a time a few milliseconds
    // before it. Only a tape clearly older than the take means the take never reached it.
    const struct {
        double tapeBeforeTake; // seconds
        bool confirmed;
    } cases[] = {{0.0005, true}, {0.004, true}, {0.010, true}, {1.0, false}, {60.0, false}};
    for (const auto& c : cases) {
        StoreRig rig(false);
        auto store = rig.open();
        const SorvRecording sketch = sketchWithTake(4800, 48000.0, true);
        ASSERT_TRUE(store->save(sketch).ok());
        const QString tape = store->tapePath(sketch.id);
        ASSERT_TRUE(writeFile(tape, QByteArray(4800 * 8, '\0')));
        ASSERT_TRUE(setModified(tape, Date{sketch.layerSnapshots[0].createdAt.seconds - c.tapeBeforeTake}));
        store.reset();

        auto relaunched = rig.open();
        const SorvRecording* found = relaunched->find(sketch.id);
        ASSERT_TRUE(found) << c.tapeBeforeTake;
        EXPECT_EQ(found->layerSnapshots.size(), c.confirmed ? 1u : 0u) << c.tapeBeforeTake;
        EXPECT_EQ(relaunched->takeSaver().lost().contains(sketch.id), !c.confirmed) << c.tapeBeforeTake;
    }
}

TEST(TakeSaver, ATapeThatGrowsUntilItIsWrittenIsDescribedWithTheLengthWritten)
{
    // A stopped take's fade-out goes on adding to the tape after the screen handed over its
    // snapshot; the save waits for it, and the description gives the length of the tape and render
    // it wrote, so the next load has nothing to repair.
    StoreRig rig(false);
    auto store = rig.open();
    SorvRecording sketch = sketchWithTake(48000);
    ASSERT_TRUE(store->save(sketch).ok());
    auto tape = filledTape(53063, 0.1f);
    tape->setWriteEnd(48000);
    Gate gate;
    store->takeSaver().save(tape, sketch, gate.step());
    ASSERT_TRUE(gate.release);
    tape->setWriteEnd(53063);
    gate.release();
    ASSERT_TRUE(store->takeSaver().waitForSaves(60000));
    EXPECT_EQ(store->find(sketch.id)->lengthSamples, 53063);
    EXPECT_EQ(QFileInfo(store->tapePath(sketch.id)).size(), 53063 * 8);
    EXPECT_EQ(QFileInfo(store->wavPath(sketch)).size(), 44 + 53063 * 4);

    testing::internal::CaptureStdout();
    auto relaunched = rig.open();
    const std::string loaded = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(relaunched->find(sketch.id));
    EXPECT_EQ(relaunched->find(sketch.id)->lengthSamples, 53063);
    EXPECT_EQ(loaded.find("sketch.repair"), std::string::npos) << loaded;
}

TEST(TakeSaver, TitleEditedDuringTheSaveSurvives)
{
    StoreRig rig(false);
    auto store = rig.open();
    SorvRecording sketch = sketchWithTake(4800);
    ASSERT_TRUE(store->save(sketch).ok());
    Gate gate;
    store->takeSaver().save(filledTape(4800, 0.5f), sketch, gate.step());
    SorvRecording renamed = *store->find(sketch.id);
    renamed.name = QStringLiteral("renamed");
    ASSERT_TRUE(store->save(renamed).ok());
    gate.release();
    ASSERT_TRUE(store->takeSaver().waitForSaves(60000));
    EXPECT_EQ(store->find(sketch.id)->name, QStringLiteral("renamed"));
    EXPECT_FALSE(store->find(sketch.id)->layerSnapshots[0].pending.has_value());
}

TEST(TakeSaver, DeleteWhileWaitingDropsTheSaveAndRemovesTheFolder)
{
    StoreRig rig(false);
    auto store = rig.open();
    TakeSaver& saver = store->takeSaver();
    SorvRecording holder = sketchWithTake(4800), doomed = sketchWithTake(4800);
    ASSERT_TRUE(store->save(holder).ok());
    ASSERT_TRUE(store->save(doomed).ok());
    Gate gate;
    saver.save(filledTape(4800, 0.5f), holder, gate.step());
    saver.save(filledTape(4800, 0.5f), doomed);
    store->deleteRecording(doomed);
    // The deleted sketch's save no longer counts, yet the folder may come back only to go again.
    EXPECT_FALSE(saver.flight(doomed.id).has_value());
    testing::internal::CaptureStdout();
    gate.release();
    ASSERT_TRUE(saver.waitForSaves(60000));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("take.save.dropped  id=" + uuidText(doomed.id).left(8).toStdString()), std::string::npos);
    EXPECT_EQ(log.find("take.save.ok  id=" + uuidText(doomed.id).left(8).toStdString()), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(store->folder(doomed.id)));
    EXPECT_TRUE(QFileInfo::exists(store->tapePath(holder.id)));
}

TEST(TakeSaver, TapeClearedWhileWritingRemovesWhatTheSaveWrote)
{
    // The clear removes the sketch's files while its save is still writing; what the save puts in
    // place afterwards goes too. Also when the save put its tape back after the clear's removal
    // and then failed on the render (here on a folder where the render belongs; the clear is then
    // the saver's part of it alone, its removals done): else the cleared audio comes back at the
    // next launch.
    for (const bool renderFails : {false, true}) {
        SCOPED_TRACE(renderFails ? "render fails" : "render written");
        StoreRig rig(false);
        auto store = rig.open();
        TakeSaver& saver = store->takeSaver();
        SorvRecording sketch = sketchWithTake(480000);
        ASSERT_TRUE(store->save(sketch).ok());
        if (renderFails) {
            ASSERT_TRUE(QDir().mkpath(store->wavPath(sketch) + "/in the way"));
        }
        bool cleared = false;
        // Progress reaches the main thread before the finish step, so the clear lands mid-save.
        QObject::connect(&saver, &TakeSaver::flightsChanged, [&] {
            if (!cleared && saver.saving() && saver.saving()->fraction > 0.0) {
                cleared = true;
                if (renderFails)
                    saver.cancel(sketch.id);
                else
                    store->clearTape(sketch);
            }
        });
        testing::internal::CaptureStdout();
        saver.save(filledTape(480000, 0.5f), sketch);
        ASSERT_TRUE(saver.waitForSaves(60000));
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(cleared);
        EXPECT_NE(log.find("take.save.dropped"), std::string::npos);
        EXPECT_FALSE(QFileInfo::exists(store->tapePath(sketch.id)));
        EXPECT_EQ(QFileInfo(store->wavPath(sketch)).isDir(), renderFails);
        EXPECT_FALSE(QFileInfo(store->wavPath(sketch)).isFile());
        EXPECT_TRUE(QFileInfo::exists(store->folder(sketch.id) + "/meta.json"));
        EXPECT_FALSE(saver.saving().has_value());
        EXPECT_TRUE(saver.unsaved().isEmpty());
        EXPECT_TRUE(saver.lost().isEmpty());
    }
}

TEST(TakeSaver, FullDiskKeepsTheTakeAndRetrySucceedsOnceSpaceReturns)
{
    SmallFilesystem fs(2048);
    if (!fs.ok())
        GTEST_SKIP() << fs.reason().toStdString();
    PellimarShared noFamily(std::nullopt);
    const QString root = fs.path() + "/Sorv";
    auto store = std::make_unique<SorvStore>(root, &noFamily);
    TakeSaver& saver = store->takeSaver();
    SorvRecording sketch = sketchWithTake(100000);
    ASSERT_TRUE(store->save(sketch).ok());
    // Fill the disk, leaving room for a small file but not for the take (1.2 MB).
    const QString filler = fs.path() + "/filler";
    writeFile(filler, QByteArray(1900 * 1024, 'x'));

    auto tape = filledTape(100000, 0.25f);
    saver.save(tape, sketch);
    ASSERT_TRUE(saver.waitForSaves(60000));
    ASSERT_TRUE(saver.unsaved().contains(sketch.id));
    EXPECT_EQ(saver.unsaved()[sketch.id].reason, QStringLiteral("DISK FULL"));
    EXPECT_EQ(saver.unsavedTape(sketch.id), tape);
    EXPECT_TRUE(QFileInfo::exists(store->folder(sketch.id) + "/lost-take.json"));
    EXPECT_FALSE(QFileInfo::exists(store->tapePath(sketch.id)));
    EXPECT_TRUE(QDir(store->folder(sketch.id)).entryList({".*.part"}, QDir::Hidden | QDir::Files).isEmpty());

    // A relaunch reads the marker and the pending take and reports the loss with its reason.
    {
        SorvStore relaunched(root, &noFamily);
        ASSERT_TRUE(relaunched.takeSaver().lost().contains(sketch.id));
        EXPECT_EQ(relaunched.takeSaver().lost()[sketch.id].reason, QStringLiteral("DISK FULL"));
    }

    QFile::remove(filler);
    EXPECT_TRUE(saver.retry(sketch.id));
    ASSERT_TRUE(saver.waitForSaves(60000));
    EXPECT_TRUE(saver.unsaved().isEmpty());
    EXPECT_TRUE(saver.lost().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(store->folder(sketch.id) + "/lost-take.json"));
    EXPECT_EQ(QFileInfo(store->tapePath(sketch.id)).size(), 100000 * 8);
    store.reset();
}

TEST(TakeSaver, AFolderThatTurnsReadOnlyLeavesTheLibraryUnwritableUntilATakeIsWrittenThere)
{
    ReadOnlySwitch readOnly; // before the saver's thread starts
    ASSERT_TRUE(readOnly.failure().isEmpty()) << readOnly.failure().toStdString();
    StoreRig rig(false);
    auto store = rig.open();
    TakeSaver& saver = store->takeSaver();
    const SorvRecording first = sketchWithTake(4800);
    saver.save(filledTape(4800, 0.5f), first);
    ASSERT_TRUE(saver.waitForSaves(60000));
    ASSERT_TRUE(saver.unsaved().isEmpty());
    ASSERT_TRUE(store->writable().ok());
    QSignalSpy writable(store.get(), &SorvStore::writableChanged);

    // The sketch's folder turns read-only while the app runs; the next take can't be written.
    const QString folder = store->folder(first.id);
    ASSERT_TRUE(readOnly.makeReadOnly(folder)) << readOnly.failure().toStdString();
    SorvRecording second = first;
    second.lengthSamples = 9600;
    saver.save(filledTape(9600, 0.25f), second);
    ASSERT_TRUE(saver.waitForSaves(60000));
    ASSERT_TRUE(saver.unsaved().contains(first.id));
    EXPECT_EQ(saver.unsaved()[first.id].reason, QStringLiteral("WRITE FAILED"));
    // The library says which folder and why, as when it is found so at launch.
    ASSERT_FALSE(store->writable().ok());
    EXPECT_EQ(writable.count(), 1);
    const QString said = QString::fromStdString(store->writable().error().describe());
    EXPECT_TRUE(said.contains(folder)) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromLocal8Bit(std::strerror(EROFS))) ||
                said.contains(QString::fromLocal8Bit(std::strerror(EACCES))))
        << said.toStdString();
    // Asked again while still so, it says the same, without a word of change.
    EXPECT_FALSE(store->recheckWritable(first.id).ok());
    EXPECT_EQ(writable.count(), 1);

    // Writable again: a description stored before the retry claims only the tape on disk, and
    // the retry writes the take and clears the library's state.
    ASSERT_TRUE(readOnly.makeWritable(folder)) << readOnly.failure().toStdString();
    ASSERT_TRUE(store->save(second).ok());
    const auto lengthOnDisk = [&] {
        const QByteArray meta = readFile(folder + "/meta.json");
        const auto described = SorvRecording::decode(std::string_view(meta.constData(), std::size_t(meta.size())));
        return described ? described->lengthSamples : -1;
    };
    EXPECT_EQ(lengthOnDisk(), 4800);
    EXPECT_EQ(QFileInfo(store->tapePath(first.id)).size(), 4800 * 8);
    ASSERT_TRUE(saver.retry(first.id));
    ASSERT_TRUE(saver.waitForSaves(60000));
    EXPECT_TRUE(saver.unsaved().isEmpty());
    EXPECT_TRUE(store->writable().ok());
    EXPECT_EQ(writable.count(), 2);
    EXPECT_EQ(lengthOnDisk(), 9600);
    EXPECT_EQ(QFileInfo(store->tapePath(first.id)).size(), 9600 * 8);
}

TEST(TakeSaver, FilesASaveReplacesAreLetGoAfterItFinishes)
{
    // A save holds the files it replaces until it has been reported; whether it replaced them or
    // failed, nothing of the sketch folder stays open afterwards (a deleted take's blocks would
    // stay taken until quit).
    StoreRig rig(false);
    auto store = rig.open();
    TakeSaver& saver = store->takeSaver();
    SorvRecording sketch = sketchWithTake(48000);
    ASSERT_TRUE(store->save(sketch).ok());
    const QString folder = store->folder(sketch.id);
    for (bool fails : {false, false, true}) {
        if (fails)
            setFileWriteFunctionForTesting(&failingWrite);
        saver.save(filledTape(48000, fails ? 0.75f : 0.5f), sketch);
        ASSERT_TRUE(saver.waitForSaves(60000));
        setFileWriteFunctionForTesting(nullptr);
        EXPECT_EQ(saver.unsaved().contains(sketch.id), fails);
        EXPECT_TRUE(waitUntil([&] { return descriptorsIn(folder).isEmpty(); }, kPatienceMs))
            << descriptorsIn(folder).join(' ').toStdString();
    }
    // The failed save left the last saved take in place.
    auto saved = SorvTape::make(1, 48000.0, 0.0);
    ASSERT_TRUE(saved.ok());
    ASSERT_TRUE((*saved)->load(store->tapePath(sketch.id), false).ok());
    EXPECT_EQ((*saved)->buffer()[0], 0.5f);
}

TEST(TakeSaver, RetryOfAGoneSketchForgetsIt)
{
    StoreRig rig(false);
    auto store = rig.open();
    TakeSaver& saver = store->takeSaver();
    EXPECT_FALSE(saver.retry(QUuid::createUuid()));

    // A file where the sketch folder should be makes the write fail.
    SorvRecording sketch = sketchWithTake(480);
    writeFile(store->folder(sketch.id), "in the way");
    saver.save(filledTape(480, 0.5f), sketch);
    ASSERT_TRUE(saver.waitForSaves(60000));
    ASSERT_TRUE(saver.unsaved().contains(sketch.id));
    EXPECT_EQ(saver.unsaved()[sketch.id].reason, QStringLiteral("WRITE FAILED"));
    EXPECT_FALSE(saver.retry(sketch.id)); // not in the store's list
    EXPECT_TRUE(saver.unsaved().isEmpty());
}

TEST(TakeSaver, FailureReasonSearchesTheWholeChain)
{
    const FileError deep = FileError::fromErrno(ENOSPC, "write").wrapped("tape").wrapped("save");
    EXPECT_EQ(TakeSaver::failureReason(deep), QStringLiteral("DISK FULL"));
    EXPECT_EQ(TakeSaver::failureReason(FileError::fromErrno(EACCES, "write").wrapped("save")),
              QStringLiteral("WRITE FAILED"));
}

TEST(TakeSaver, MergeKeepsNewerStoredTakes)
{
    SorvRecording stored = sketchWithTake(200);
    stored.layerSnapshots.push_back(stored.layerSnapshots[0]);
    stored.layerSnapshots[1].pending = true;
    stored.name = QStringLiteral("kept");
    SorvRecording snapshot = sketchWithTake(100);
    snapshot.id = stored.id;
    snapshot.lengthSamples = 100;
    snapshot.channels = 1;
    const SorvRecording merged = TakeSaver::applySaved(stored, snapshot);
    EXPECT_EQ(merged.lengthSamples, 200);
    EXPECT_EQ(merged.channels, 2);
    EXPECT_EQ(merged.name, QStringLiteral("kept"));
    EXPECT_FALSE(merged.layerSnapshots[0].pending.has_value());
    EXPECT_EQ(merged.layerSnapshots[1].pending, std::optional<bool>(true));
    EXPECT_EQ(TakeSaver::mergeSnapshot(std::nullopt, snapshot), snapshot);
}

TEST(TakeSaver, LostTakeRecordRoundTrips)
{
    const TakeSaver::Lost lost{QUuid::fromString(QStringLiteral("6F1C2A3B-0D4E-4F50-8A6B-7C8D9E0F1A2B")), "1:15",
                               "DISK FULL", Date{12.5}};
    auto text = lost.encode();
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, R"({"id":"6F1C2A3B-0D4E-4F50-8A6B-7C8D9E0F1A2B","label":"1:15","reason":"DISK FULL","at":12.5})");
    EXPECT_EQ(*TakeSaver::Lost::decode(*text), lost);
    EXPECT_FALSE(
        TakeSaver::Lost::decode(R"({"id":"6F1C2A3B-0D4E-4F50-8A6B-7C8D9E0F1A2B","label":"x","reason":"y"})").ok());
}

TEST(TakeSaverState, SavingAndProgressNotifyOnlyWhenTheyMove)
{
    StoreRig rig(false);
    auto store = rig.open();
    TakeSaver& saver = store->takeSaver();
    SorvRecording a = sketchWithTake(480000), b = sketchWithTake(4800);
    ASSERT_TRUE(store->save(a).ok());
    ASSERT_TRUE(store->save(b).ok());
    QSignalSpy saving(&saver, &TakeSaver::savingChanged);
    std::vector<double> progress;
    QObject::connect(&saver, &TakeSaver::progressChanged, [&] { progress.push_back(saver.progress()); });

    Gate gate;
    saver.save(filledTape(480000, 0.5f), a, gate.step());
    EXPECT_EQ(saving.count(), 1);
    EXPECT_EQ(saver.property("saving").toMap().value("id").toString(), uuidText(a.id));
    EXPECT_EQ(saver.property("saving").toMap().value("label").toString(), a.durationText());
    // A save queued behind the shown one changes nothing that is shown.
    saver.save(filledTape(4800, 0.5f), b);
    saver.cancel(QUuid::createUuid());
    EXPECT_EQ(saving.count(), 1);
    EXPECT_TRUE(progress.empty());

    gate.release();
    ASSERT_TRUE(saver.waitForSaves(60000));
    // a shown, b shown, none.
    EXPECT_EQ(saving.count(), 3);
    EXPECT_FALSE(saver.property("saving").isValid());
    ASSERT_GE(progress.size(), 3u);
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_NE(progress[i], progress[i - 1]) << i;
    EXPECT_EQ(progress.back(), 0.0);
    EXPECT_EQ(saver.property("progress").toDouble(), 0.0);
}

TEST(TakeSaverState, UnsavedAndLostNotifyOncePerRealChange)
{
    StoreRig rig(false);
    auto store = rig.open();
    TakeSaver& saver = store->takeSaver();
    SorvRecording sketch = sketchWithTake(480);
    // A file where the sketch folder should be makes every write fail; the sketch is still listed.
    writeFile(store->folder(sketch.id), "in the way");
    ASSERT_FALSE(store->save(sketch).ok());
    QSignalSpy unsaved(&saver, &TakeSaver::unsavedChanged);
    QSignalSpy lost(&saver, &TakeSaver::lostChanged);

    saver.save(filledTape(480, 0.5f), sketch);
    ASSERT_TRUE(saver.waitForSaves(60000));
    EXPECT_EQ(unsaved.count(), 1);
    const QVariantList entries = saver.property("unsaved").toList();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toMap().value("id").toString(), uuidText(sketch.id));
    EXPECT_EQ(entries[0].toMap().value("reason").toString(), QStringLiteral("WRITE FAILED"));
    // The first retry keeps the stored description as its snapshot; failing again with the
    // very same entry is no change.
    ASSERT_TRUE(saver.retry(sketch.id));
    ASSERT_TRUE(saver.waitForSaves(60000));
    const int afterFirstRetry = unsaved.count();
    ASSERT_TRUE(saver.retry(sketch.id));
    ASSERT_TRUE(saver.waitForSaves(60000));
    EXPECT_EQ(unsaved.count(), afterFirstRetry);

    const TakeSaver::Lost record{sketch.id, "0:01", "DISK FULL", Date{5.0}};
    saver.recordLost(record, rig.root(), false);
    saver.recordLost(record, rig.root(), false);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(saver.property("lost").toList().value(0).toMap().value("label").toString(), QStringLiteral("0:01"));
    saver.dismissLost(QUuid::createUuid(), rig.root());
    EXPECT_EQ(lost.count(), 1);

    const int unsavedBefore = unsaved.count();
    saver.cancel(sketch.id);
    EXPECT_EQ(unsaved.count(), unsavedBefore + 1);
    EXPECT_EQ(lost.count(), 2);
    saver.cancel(sketch.id);
    EXPECT_EQ(unsaved.count(), unsavedBefore + 1);
    EXPECT_EQ(lost.count(), 2);
    EXPECT_TRUE(saver.property("unsaved").toList().isEmpty());
    EXPECT_TRUE(saver.property("lost").toList().isEmpty());
}
