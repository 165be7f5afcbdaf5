// A FIFO (or anything else that is not a regular file) where the store, the family registry,
// publishing or the capture inbox expects a file: each operation refuses it and finishes at
// once instead of waiting for a writer that never comes.
#include "store/model/tape_writer.h"
#include "store/sketches/capture_inbox.h"
#include "store/sketches/suite_publisher.h"
#include "store_test_support.h"
#include "support/fifo_watchdog.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace sorv;
using namespace sorv::test;

namespace {

struct FifoCase {
    const char* name;
    // Lays out the files, puts the FIFO in place and returns its path.
    std::function<QString(StoreRig&, SorvStore&, const SorvRecording&)> arrange;
    // The operation that must finish; then what must hold afterwards.
    std::function<void(StoreRig&, std::unique_ptr<SorvStore>&, const SorvRecording&)> act;
};

QString fifoAt(const QString& path)
{
    QFile::remove(path);
    EXPECT_TRUE(makeFifo(path)) << path.toStdString();
    return path;
}

bool listed(const SorvStore& store, const QUuid& id)
{
    for (const SorvRecording& r : store.recordings())
        if (r.id == id)
            return true;
    return false;
}

void publishAndSettle(SorvStore& store, const SorvRecording& sketch)
{
    store.publisher().publish(sketch);
    ASSERT_TRUE(waitUntil([&] { return store.publisher().inFlight() == 0; }));
}

} // namespace

TEST(FifoFiles, EveryExpectedFileThatIsAFifoIsRefusedPromptly)
{
    const std::vector<FifoCase> cases = {
        {"meta.json",
         [](StoreRig& rig, SorvStore&, const SorvRecording&) {
             const QString folder = rig.root() + "/" + uuidText(QUuid::createUuid());
             QDir().mkpath(folder);
             return fifoAt(folder + "/meta.json");
         },
         [](StoreRig& rig, std::unique_ptr<SorvStore>& store, const SorvRecording& sketch) {
             store = rig.open();
             EXPECT_EQ(store->recordings().size(), 1u);
             EXPECT_TRUE(listed(*store, sketch.id));
         }},
        {"lost-take.json",
         [](StoreRig&, SorvStore& store, const SorvRecording& sketch) {
             return fifoAt(store.folder(sketch.id) + "/lost-take.json");
         },
         [](StoreRig& rig, std::unique_ptr<SorvStore>& store, const SorvRecording& sketch) {
             store = rig.open();
             EXPECT_TRUE(listed(*store, sketch.id));
         }},
        {"tape",
         [](StoreRig&, SorvStore& store, const SorvRecording& sketch) {
             QFile::remove(store.wavPath(sketch));
             return fifoAt(store.tapePath(sketch.id));
         },
         [](StoreRig& rig, std::unique_ptr<SorvStore>& store, const SorvRecording& sketch) {
             publishAndSettle(*store, sketch);
             EXPECT_TRUE(rig.suite->entries().empty());
         }},
        {"WAV", [](StoreRig&, SorvStore& store, const SorvRecording& sketch) { return fifoAt(store.wavPath(sketch)); },
         [](StoreRig& rig, std::unique_ptr<SorvStore>& store, const SorvRecording& sketch) {
             publishAndSettle(*store, sketch);
             EXPECT_TRUE(rig.suite->entries().empty());
         }},
        {"registry.json",
         [](StoreRig& rig, SorvStore&, const SorvRecording&) { return fifoAt(rig.group.file("registry.json")); },
         [](StoreRig& rig, std::unique_ptr<SorvStore>&, const SorvRecording&) {
             rig.suite->reloadRegistry();
             EXPECT_TRUE(rig.suite->registryUnreadable());
             rig.suite->saveRegistry(); // must not replace what it could not read
             EXPECT_FALSE(QFileInfo(rig.group.file("registry.json")).isFile());
         }},
        {"capture",
         [](StoreRig& rig, SorvStore&, const SorvRecording&) {
             qputenv("SORV_CAPTURE_GROUP_DIR", rig.group.path().toUtf8());
             QDir().mkpath(*CaptureInbox::folderPath());
             return fifoAt(*CaptureInbox::folderPath() + "/Capture 2026-01-02 10.00.00.000.caf");
         },
         [](StoreRig&, std::unique_ptr<SorvStore>&, const SorvRecording&) {
             EXPECT_TRUE(CaptureInbox::pending().empty());
         }},
    };
    for (const FifoCase& c : cases) {
        SCOPED_TRACE(c.name);
        StoreRig rig;
        auto store = rig.open();
        // A complete sketch, published once, so each case has every file in place but its own.
        const SorvRecording sketch = sketchWithTake(4800, 48000.0, true);
        QDir().mkpath(store->folder(sketch.id));
        std::int64_t bytes = 0;
        ASSERT_TRUE(
            TapeWriter(*filledTape(4800, 0.25f)).writeRawAtomically(store->tapePath(sketch.id), 4800, bytes, {}).ok());
        ASSERT_TRUE(store->save(sketch).ok());
        ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
        rig.suite->setEntries({});
        QFile::remove(rig.group.file("registry.json"));
        QDir(rig.group.file("audio")).removeRecursively(); // so publishing copies the WAV again

        const QString fifo = c.arrange(rig, *store, sketch);
        FifoWatchdog watchdog({fifo});
        c.act(rig, store, sketch);
        EXPECT_FALSE(watchdog.fired()) << "blocked on the FIFO";
        qunsetenv("SORV_CAPTURE_GROUP_DIR");
    }
}
