// The family's copies of the sketches' renders give way to the user: they wait while held back
// (the window not shown, a take recording or saving), run one at a time at the lowest priority,
// and stop when the disk runs low, to be made at a later launch.

#include "store/sketches/sorv_store.h"
#include "store/sketches/suite_publisher.h"
#include "store/sketches/take_saver.h"
#include "store_test_support.h"
#include "suite/shared_files.h"

#include "platform/files/atomic_file.h"
#include "support/captured_output.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <cstring>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

QString familyCopy(const StoreRig& rig, const SorvRecording& sketch)
{
    return rig.group.file("audio") + "/" + uuidText(sketch.id) + ".wav";
}

// Runs the event loop for `ms`: long enough for an unheld copy of a small render to be made.
void runEventsFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::unique_ptr<SorvStore> openWith(StoreRig& rig, SorvStore::Services services)
{
    return std::make_unique<SorvStore>(rig.root(), rig.suite.get(), std::move(services));
}

} // namespace

// Nothing is copied while anything holds the copies back; once the last hold goes, the copies
// are made and listed. A store that goes while its copies are held goes at once.
TEST(FamilyCopies, WaitWhileHeldBackAndGoOnAfter)
{
    const std::vector<std::pair<const char*, std::vector<SuitePublisher::Hold>>> cases = {
        {"window not shown", {SuitePublisher::windowNotShown}},
        {"recording", {SuitePublisher::recording}},
        {"window not shown and recording", {SuitePublisher::windowNotShown, SuitePublisher::recording}},
    };
    for (const auto& [why, holds] : cases) {
        SCOPED_TRACE(why);
        StoreRig rig;
        auto store = rig.open();
        const SorvRecording sketch = sketchWithTakeOnDisk(*store, 4800);
        for (SuitePublisher::Hold hold : holds)
            store->publisher().holdBack(hold, true);
        ASSERT_TRUE(store->save(sketch).ok());
        store->publisher().reconcile(); // the library appearing
        runEventsFor(300);
        EXPECT_FALSE(QFileInfo::exists(familyCopy(rig, sketch))) << "copied while held back";
        EXPECT_TRUE(rig.suite->entries().empty());

        for (SuitePublisher::Hold hold : holds)
            store->publisher().holdBack(hold, false);
        ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }, kPatienceMs));
        EXPECT_EQ(readFile(familyCopy(rig, sketch)), readFile(store->wavPath(sketch)));
        ASSERT_EQ(rig.suite->entries().size(), 1u);
    }

    StoreRig rig;
    auto store = rig.open();
    store->publisher().holdBack(SuitePublisher::recording, true);
    ASSERT_TRUE(store->save(sketchWithTakeOnDisk(*store, 4800)).ok());
    store.reset(); // returns: the held copy is given up
    EXPECT_TRUE(QDir(rig.group.file("audio")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A take's save holds the copies back until it has been written.
TEST(FamilyCopies, WaitForATakeBeingSaved)
{
    StoreRig rig;
    auto store = rig.open();
    const SorvRecording published = sketchWithTakeOnDisk(*store, 4800);
    SorvRecording saved = sketchWithTake(4800);
    std::function<void()> write;
    store->takeSaver().save(filledTape(4800, 0.25f), saved, [&](std::function<void()> ready) { write = ready; });
    ASSERT_TRUE(store->save(published).ok());
    runEventsFor(300);
    EXPECT_FALSE(QFileInfo::exists(familyCopy(rig, published))) << "copied while a take was being saved";

    write();
    ASSERT_TRUE(waitUntil([&] { return store->takeSaver().flights().empty() && store->publisher().inFlight() == 0; },
                          kPatienceMs));
    EXPECT_EQ(readFile(familyCopy(rig, published)), readFile(store->wavPath(published)));
    EXPECT_TRUE(QFileInfo::exists(familyCopy(rig, saved)));
}

namespace {

std::atomic<int> copyWriters{0};
std::atomic<int> mostCopyWritersAtOnce{0};

// Counts the writers into temporaries of the family's audio folder at once, each write made
// slow enough for copies side by side to meet.
ssize_t countingFamilyWrites(int fd, const void* data, std::size_t size)
{
    if (!writesAFamilyCopy(fd))
        return ::write(fd, data, size);
    const int now = ++copyWriters;
    int most = mostCopyWritersAtOnce;
    while (now > most && !mostCopyWritersAtOnce.compare_exchange_weak(most, now)) {
    }
    QThread::msleep(20);
    const ssize_t written = ::write(fd, data, size);
    --copyWriters;
    return written;
}

// The calling thread's scheduling policy and I/O priority class.
struct Priority {
    int policy = -1;
    int ioClass = -1;
};

} // namespace

// Saves of several sketches at once copy them one after another, on a thread that runs at the
// lowest processor and disk priority.
TEST(FamilyCopies, OneAtATimeAtTheLowestPriority)
{
    StoreRig rig;
    std::mutex seenLock;
    std::vector<Priority> seen;
    SorvStore::Services services;
    services.familyFreeBytes = [&](const QString&) -> std::optional<std::int64_t> {
        constexpr int kIoprioWhoProcess = 1;
        const long ioprio = ::syscall(SYS_ioprio_get, kIoprioWhoProcess, 0);
        const std::lock_guard lock(seenLock);
        seen.push_back({::sched_getscheduler(0), ioprio < 0 ? -1 : int(ioprio >> 13)});
        return std::int64_t{1} << 50;
    };
    auto store = openWith(rig, std::move(services));
    std::vector<SorvRecording> sketches;
    for (int i = 0; i < 4; ++i)
        sketches.push_back(sketchWithTakeOnDisk(*store, 48000 * 4));
    ASSERT_FALSE(::testing::Test::HasFailure());
    copyWriters = 0;
    mostCopyWritersAtOnce = 0;
    setFileWriteFunctionForTesting(&countingFamilyWrites);
    const auto restore = qScopeGuard([] { setFileWriteFunctionForTesting(nullptr); });

    for (const SorvRecording& sketch : sketches)
        ASSERT_TRUE(store->save(sketch).ok());
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }, kPatienceMs));

    EXPECT_EQ(mostCopyWritersAtOnce, 1);
    for (const SorvRecording& sketch : sketches)
        EXPECT_EQ(readFile(familyCopy(rig, sketch)), readFile(store->wavPath(sketch)));
    ASSERT_EQ(seen.size(), sketches.size());
    for (const Priority& p : seen) {
        EXPECT_EQ(p.policy, SCHED_IDLE);
        EXPECT_EQ(p.ioClass, 3) << "not the idle I/O class";
    }
}

// With the disk nearly full the copies stop, say so and list nothing more; a later launch with
// room again makes the rest, passing over what was already copied.
TEST(FamilyCopies, StopWhenTheDiskRunsLowAndGoOnAtALaterLaunch)
{
    StoreRig rig;
    std::vector<SorvRecording> sketches;
    {
        auto store = rig.open();
        for (int i = 0; i < 3; ++i)
            sketches.push_back(sketchWithTakeOnDisk(*store, 4800));
        ASSERT_FALSE(::testing::Test::HasFailure());
        for (SorvRecording& sketch : sketches)
            ASSERT_TRUE(store->writeDescription(sketch).ok());
    }
    // Room for one copy (and the margin) at the first launch.
    std::atomic<std::int64_t> free = SuitePublisher::kFreeSpaceMargin + 44 + 4800 * 4;
    const auto freeBytes = [&](const QString&) -> std::optional<std::int64_t> { return free.load(); };
    std::string log;
    {
        SorvStore::Services services;
        services.familyFreeBytes = [&](const QString& folder) {
            const auto now = freeBytes(folder);
            free -= 44 + 4800 * 4; // what a copy takes
            return now;
        };
        CapturedOutput output;
        auto store = openWith(rig, std::move(services));
        store->publisher().reconcile();
        ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }, kPatienceMs));
        EXPECT_EQ(rig.suite->entries().size(), 1u);
        store.reset();
        log = output.release().out;
    }
    EXPECT_NE(log.find("suite.publish.noRoom"), std::string::npos) << log;
    EXPECT_NE(log.find("suite.publish.stopped"), std::string::npos) << log;
    EXPECT_EQ(QDir(rig.group.file("audio")).entryList(QDir::Files).size(), 1);
    const std::optional<FileVersion> first = regularFileVersion(rig.group.file("audio") + "/" +
                                                                rig.suite->entries()[0].wavName);

    free = std::int64_t{1} << 50;
    SorvStore::Services roomAgain;
    roomAgain.familyFreeBytes = freeBytes;
    auto store = openWith(rig, std::move(roomAgain));
    store->publisher().reconcile();
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }, kPatienceMs));
    rig.suite->reloadRegistry();
    EXPECT_EQ(rig.suite->entries().size(), sketches.size());
    for (const SorvRecording& sketch : sketches)
        EXPECT_EQ(readFile(familyCopy(rig, sketch)), readFile(store->wavPath(sketch)));
    ASSERT_TRUE(first.has_value());
    bool kept = false;
    for (const SorvRecording& sketch : sketches)
        kept = kept || regularFileVersion(familyCopy(rig, sketch)) == first;
    EXPECT_TRUE(kept) << "the copy made at the first launch was made again";
}
