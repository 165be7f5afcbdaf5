#include "store/sketches/sorv_store.h"
#include "store/sketches/sorv_store_list_model.h"

#include "audio_fixtures.h"
#include "store/audio_files/waveform_peaks.h"
#include "store/model/tape_writer.h"
#include "store/sketches/suite_publisher.h"
#include "store/sketches/take_saver.h"
#include "store/sketches/tape_layout.h"
#include "store_test_support.h"
#include "suite/shared_files.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <tuple>
#include <utility>

#include "platform/files/atomic_file.h"
#include "support/patience.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

const QUuid kGood = QUuid::fromString(QStringLiteral("11111111-1111-4111-8111-111111111111"));
const QUuid kNoId = QUuid::fromString(QStringLiteral("66666666-6666-4666-8666-666666666666"));
const QUuid kLegacy = QUuid::fromString(QStringLiteral("77777777-7777-4777-8777-777777777777"));
const QUuid kPending = QUuid::fromString(QStringLiteral("88888888-8888-4888-8888-888888888888"));
const QUuid kNotJson = QUuid::fromString(QStringLiteral("22222222-2222-4222-8222-222222222222"));
const QUuid kWrongSpace = QUuid::fromString(QStringLiteral("33333333-3333-4333-8333-333333333333"));

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Saves `sketch` with a tape of 4800 frames on disk and waits for its publish (which renders it).
void saveWithTape(SorvStore& store, const SorvRecording& sketch)
{
    auto tape = filledTape(4800, 0.5f);
    std::int64_t bytes = 0;
    QDir().mkpath(store.folder(sketch.id));
    ASSERT_TRUE(TapeWriter(*tape).writeRawAtomically(store.tapePath(sketch.id), 4800, bytes, {}).ok());
    ASSERT_TRUE(store.save(sketch).ok());
    ASSERT_TRUE(waitUntil([&] { return store.publisher().inFlight() == 0; }));
}

} // namespace

// The same list and the same repairs whether the store loads before its constructor returns or
// in the background, handing the list over in one go.
class SorvStoreLoadEither : public testing::TestWithParam<SorvStore::Loading> {};

INSTANTIATE_TEST_SUITE_P(Loading, SorvStoreLoadEither,
                         testing::Values(SorvStore::Loading::now, SorvStore::Loading::inBackground),
                         [](const auto& info) {
                             return std::string(info.param == SorvStore::Loading::now ? "now" : "inBackground");
                         });

TEST_P(SorvStoreLoadEither, FixtureTreeLoadsRepairedThenSavesAndReloadsIdentically)
{
    StoreRig rig;
    copyTree(fixturePath("store/tree"), rig.root());
    const QString legacy = rig.root() + "/" + uuidText(kLegacy);
    ASSERT_TRUE(writeSound(legacy + "/layer1.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4410,
                           [](long long, int) { return 0.5f; }));
    ASSERT_TRUE(writeSound(legacy + "/layer2.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4410,
                           [](long long, int) { return 0.25f; }));
    writeFile(rig.root() + "/escape.wav", "outside the sketch folder");
    // The pending sketch's tape holds 1000 stereo frames and was last written at 2000 s: the take
    // made at 1000 s reached it, the one made at 3000 s did not.
    const QString pendingFolder = rig.root() + "/" + uuidText(kPending);
    writeFile(pendingFolder + "/tape.f32", QByteArray(8000, '\0'));
    ASSERT_TRUE(setModified(pendingFolder + "/tape.f32", Date{2000.0}));
    // A folder without a description is no sketch; a hidden one isn't looked at.
    const QStringList broken = {"44444444-4444-4444-8444-444444444444", ".55555555-5555-4555-8555-555555555555"};
    std::map<QString, QStringList> brokenBefore;
    for (const QString& b : broken)
        brokenBefore[b] = entriesOf(rig.root() + "/" + b);

    auto store = rig.open(GetParam());
    if (GetParam() == SorvStore::Loading::inBackground) {
        // Nothing is listed, or recorded lost, until the whole list comes in.
        EXPECT_FALSE(store->isLoaded());
        EXPECT_TRUE(store->recordings().empty());
        EXPECT_TRUE(store->takeSaver().lost().isEmpty());
        std::vector<std::size_t> listed;
        const QMetaObject::Connection listing = QObject::connect(
            store.get(), &SorvStore::recordingsChanged, store.get(), [&] { listed.push_back(store->recordings().size()); });
        ASSERT_TRUE(waitUntil([&] { return store->isLoaded(); }));
        QObject::disconnect(listing);
        // In one go.
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed.front(), 6u);
    }
    EXPECT_TRUE(store->isLoaded());
    // The migrated sketch's overview is read from its new render off the main thread.
    ASSERT_TRUE(waitUntil([&] { return store->peakReadsInFlight() == 0; }));
    const auto& list = store->recordings();
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].id, kNotJson); // dated when its description was last written: just now
    EXPECT_EQ(list[1].id, kWrongSpace);
    EXPECT_EQ(list[2].id, kPending);
    EXPECT_EQ(list[3].id, kNoId); // a description without an id takes its folder's
    EXPECT_EQ(list[4].id, kLegacy);
    EXPECT_EQ(list[5].id, kGood);

    // A description that can't be read is kept aside and the sketch listed as damaged; a field
    // that can't be read takes its default.
    EXPECT_EQ(list[0].name, QStringLiteral("Damaged sketch"));
    EXPECT_EQ(readFile(rig.root() + "/" + uuidText(kNotJson) + "/meta.json.damaged"), QByteArray("{not json"));
    EXPECT_EQ(list[1].space, SorvSpace::dry);
    EXPECT_EQ(list[1].createdAt, Date{500});

    // Folders that hold no sketch and plain files stay untouched; the leftover temporary is swept.
    for (const QString& b : broken)
        EXPECT_EQ(entriesOf(rig.root() + "/" + b), brokenBefore[b]) << b.toStdString();
    EXPECT_TRUE(QFileInfo::exists(rig.root() + "/notes.txt"));
    EXPECT_EQ(entriesOf(rig.root() + "/" + uuidText(kGood)), QStringList{"meta.json"});

    // Faint layer scaled up, overview flattened, vibe read leniently, a key of a newer version kept.
    const SorvRecording& good = list[5];
    EXPECT_EQ(good.otherFields, Json::parse(R"({"futureKey":{"x":1}})"));
    EXPECT_FLOAT_EQ(good.layerSnapshots[0].strokes[1].amplitude, 1.0f);
    EXPECT_FLOAT_EQ(good.layerSnapshots[0].strokes[0].amplitude, 0.5f);
    EXPECT_FALSE(good.layerSnapshots[0].peak.has_value());
    EXPECT_EQ(good.waveform.size(), 96u);
    EXPECT_EQ(good.vibe, SorvVibe::waterfall);

    // Legacy layers mixed into one stereo tape; their files go, the hostile name is never used.
    const SorvRecording& migrated = list[4];
    EXPECT_TRUE(migrated.layers.empty());
    EXPECT_EQ(migrated.channels, 2);
    EXPECT_EQ(migrated.lengthSamples, 6615);
    EXPECT_EQ(QFileInfo(legacy + "/tape.f32").size(), 6615 * 8);
    EXPECT_TRUE(QFileInfo::exists(store->wavPath(migrated)));
    EXPECT_FALSE(QFileInfo::exists(legacy + "/layer1.wav"));
    EXPECT_FALSE(QFileInfo::exists(legacy + "/layer2.wav"));
    EXPECT_EQ(readFile(rig.root() + "/escape.wav"), QByteArray("outside the sketch folder"));
    EXPECT_EQ(migrated.waveform.size(), 96u);

    // The confirmed take stays, the lost one goes and is recorded.
    const SorvRecording& pending = list[2];
    ASSERT_EQ(pending.layerSnapshots.size(), 1u);
    EXPECT_FALSE(pending.layerSnapshots[0].pending.has_value());
    EXPECT_EQ(pending.lengthSamples, 1000);
    ASSERT_TRUE(store->takeSaver().lost().contains(kPending));
    EXPECT_EQ(store->takeSaver().lost()[kPending].reason, QStringLiteral("SORV CLOSED"));
    EXPECT_EQ(store->takeSaver().lost()[kPending].label, QStringLiteral("0:00"));
    EXPECT_TRUE(QFileInfo::exists(pendingFolder + "/lost-take.json"));

    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
    const std::vector<SorvRecording> first = store->recordings();
    for (const SorvRecording& r : first)
        EXPECT_TRUE(store->save(r).ok());
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
    store.reset();

    auto reopened = rig.open();
    ASSERT_EQ(reopened->recordings().size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(*reopened->recordings()[i].encode(), *first[i].encode());
    // The loss is reported again after a relaunch, without a new record.
    EXPECT_TRUE(reopened->takeSaver().lost().contains(kPending));
    ASSERT_TRUE(waitUntil([&] { return reopened->publisher().inFlight() == 0; }));
}

TEST(SorvStoreLoad, WhatComesBeforeABackgroundLoadWaitsForItOrIsKeptBesideIt)
{
    StoreRig rig;
    std::vector<QUuid> published;
    {
        auto store = rig.open();
        for (int i = 0; i < 3; ++i) {
            SorvRecording s = sketchWithTake(480, 48000.0, false);
            s.createdAt = Date{1000.0 + i};
            QDir().mkpath(store->folder(s.id));
            writeFile(store->wavPath(s), QByteArray(44, '\0'));
            ASSERT_TRUE(store->save(s).ok());
            published.push_back(s.id);
        }
        ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
    }
    ASSERT_EQ(rig.suite->entries().size(), 3u);

    std::vector<QSet<QUuid>> restored;
    SorvStore::Services services;
    services.restoreKeptVideos = [&](const QSet<QUuid>& ids) { restored.push_back(ids); };
    SorvStore store(rig.root(), rig.suite.get(), services, SorvStore::Loading::inBackground);
    ASSERT_FALSE(store.isLoaded());
    // A reconcile against the list still loading prunes nothing; it is made once the list is in.
    store.publisher().reconcile();
    rig.suite->reloadRegistry();
    EXPECT_EQ(rig.suite->entries().size(), 3u);
    int early = 0;
    QObject context;
    store.whenLoaded(&context, [&] { ++early; });
    EXPECT_EQ(early, 0);
    EXPECT_TRUE(restored.empty());
    // A sketch made meanwhile (a start-recording's) is listed at once and kept.
    SorvRecording made = sketchWithTake(480, 48000.0, false);
    made.lengthSamples = 0;
    ASSERT_TRUE(store.save(made).ok());
    ASSERT_EQ(store.recordings().size(), 1u);

    ASSERT_TRUE(waitUntil([&] { return store.isLoaded(); }));
    EXPECT_EQ(early, 1);
    std::vector<QUuid> listed;
    for (const SorvRecording& r : store.recordings())
        listed.push_back(r.id);
    EXPECT_EQ(listed, (std::vector<QUuid>{made.id, published[2], published[1], published[0]}));
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored.front(), (QSet<QUuid>{made.id, published[0], published[1], published[2]}));
    ASSERT_TRUE(waitUntil([&] { return store.publisher().inFlight() == 0; }));
    rig.suite->reloadRegistry();
    QSet<QUuid> inFamily;
    for (const SuiteEntry& e : rig.suite->entries())
        inFamily.insert(e.id);
    EXPECT_EQ(inFamily, (QSet<QUuid>{published[0], published[1], published[2]}));
    // Once the list is in, what waits for it runs at once.
    store.whenLoaded(&context, [&] { ++early; });
    EXPECT_EQ(early, 2);
}

TEST(SorvStoreLoad, AStoreGoneWhileItsLoadWritesBackLeavesEverySketchWhole)
{
    StoreRig rig(false);
    // One description without an id, hard-linked into every folder: the load writes each back.
    const QString shared = rig.docs.path() + "/shared.json";
    writeFile(shared, R"({"name":"copied","createdAt":100,"sampleRate":48000,"lengthSamples":0,"channels":2})");
    std::vector<QUuid> ids;
    for (int i = 0; i < 300; ++i) {
        const QUuid id = QUuid::createUuid();
        const QString folder = rig.root() + "/" + uuidText(id);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::link(QFile::encodeName(shared).constData(), QFile::encodeName(folder + "/meta.json").constData()),
                  0);
        ids.push_back(id);
    }
    const auto linksLeft = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(shared).constData(), &st) == 0 ? st.st_nlink : 0;
    };
    {
        auto store = rig.open(SorvStore::Loading::inBackground);
        // Gone once the load has written some back (each write replaces a link).
        ASSERT_TRUE(waitUntil([&] { return linksLeft() < 300 || store->isLoaded(); }));
    }
    std::printf("descriptions written back before the store went: %d of 300\n", 301 - int(linksLeft()));
    for (const QUuid& id : ids) {
        const QString folder = rig.root() + "/" + uuidText(id);
        const QStringList hidden = QDir(folder).entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot);
        EXPECT_EQ(hidden, QStringList{"meta.json"}) << folder.toStdString();
        const QByteArray text = readFile(folder + "/meta.json");
        auto decoded = SorvRecording::decode(std::string_view(text.constData(), std::size_t(text.size())), id);
        ASSERT_TRUE(decoded.ok()) << folder.toStdString();
        EXPECT_EQ(decoded->id, id);
        EXPECT_EQ(decoded->name, QStringLiteral("copied"));
    }
    auto reopened = rig.open();
    EXPECT_EQ(reopened->recordings().size(), ids.size());
    for (const QUuid& id : ids)
        EXPECT_NE(reopened->find(id), nullptr);
}

namespace {

// Fails every write into a temporary of "meta.json"; other files are written normally.
ssize_t failMetaWrites(int fd, const void* data, std::size_t size)
{
    char link[64];
    char target[4096] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n > 0 && std::strstr(target, "/.meta.json.")) {
        errno = EIO;
        return -1;
    }
    return ::write(fd, data, size);
}

} // namespace

namespace {

// A sketch whose only audio is its WAV render (as an older version left it): no tape, no take
// layers, no overview yet. The render is a 4800-frame ramp.
SorvRecording renderOnlySketch(SorvStore& store)
{
    SorvRecording sketch;
    sketch.id = QUuid::createUuid();
    sketch.name = QStringLiteral("render only");
    sketch.sampleRate = 48000.0;
    sketch.lengthSamples = 4800;
    EXPECT_TRUE(store.save(sketch).ok());
    EXPECT_TRUE(writeSound(store.wavPath(sketch), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 4800,
                           [](long long f, int) { return float(f) / 4800.0f; }));
    return sketch;
}

std::vector<float> storedWaveform(const QString& folder)
{
    const QByteArray bytes = readFile(folder + "/meta.json");
    auto decoded = SorvRecording::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    return decoded ? decoded->waveform : std::vector<float>{};
}

} // namespace

TEST(SorvStoreLoad, OverviewFromTheRenderIsReadOffTheMainThreadAndStored)
{
    StoreRig rig;
    SorvRecording sketch;
    std::vector<float> expected;
    {
        auto writer = rig.open();
        sketch = renderOnlySketch(*writer);
        expected = readWaveformPeaks(writer->wavPath(sketch), 96).peaks;
        ASSERT_TRUE(waitUntil([&] { return writer->publisher().inFlight() == 0; }));
    }
    ASSERT_EQ(expected.size(), 96u);

    auto store = rig.open();
    // Listed at once, without an overview: the load did not read the render itself.
    ASSERT_NE(store->find(sketch.id), nullptr);
    EXPECT_TRUE(store->find(sketch.id)->waveform.empty());
    EXPECT_EQ(store->peakReadsInFlight(), 1);
    QSignalSpy changed(store.get(), &SorvStore::recordingsChanged);
    ASSERT_TRUE(waitUntil([&] { return store->peakReadsInFlight() == 0; }));
    EXPECT_EQ(store->find(sketch.id)->waveform, expected);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedWaveform(store->folder(sketch.id)), expected);

    // Stored: the next load reads nothing.
    store.reset();
    auto again = rig.open();
    EXPECT_EQ(again->peakReadsInFlight(), 0);
    EXPECT_EQ(again->find(sketch.id)->waveform, expected);
    ASSERT_TRUE(waitUntil([&] { return again->publisher().inFlight() == 0; }));
}

TEST(SorvStoreLoad, PeaksThatComeBackTooLateAreDropped)
{
    StoreRig rig;
    SorvRecording sketch;
    {
        auto writer = rig.open();
        sketch = renderOnlySketch(*writer);
        ASSERT_TRUE(waitUntil([&] { return writer->publisher().inFlight() == 0; }));
    }
    // The peaks are read while the test holds the event loop, so they arrive after what the
    // test does next.
    {
        auto store = rig.open();
        SorvRecording saved = *store->find(sketch.id);
        saved.waveform = std::vector<float>(96, 0.25f);
        ASSERT_TRUE(store->save(saved).ok());
        ASSERT_TRUE(waitUntil([&] { return store->peakReadsInFlight() == 0 && store->publisher().inFlight() == 0; }));
        EXPECT_EQ(store->find(sketch.id)->waveform, saved.waveform);
        EXPECT_EQ(storedWaveform(store->folder(sketch.id)), saved.waveform);
        saved.waveform.clear();
        ASSERT_TRUE(store->save(saved).ok());
        ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
    }
    {
        auto store = rig.open();
        ASSERT_EQ(store->peakReadsInFlight(), 1);
        // A later load no longer reads the render (the sketch lost its audio meanwhile): the
        // first load's peaks must not give it an overview.
        SorvRecording silent = *store->find(sketch.id);
        silent.lengthSamples = 0;
        ASSERT_TRUE(store->save(silent).ok());
        store->load();
        ASSERT_TRUE(waitUntil([&] { return store->peakReadsInFlight() == 0 && store->publisher().inFlight() == 0; }));
        EXPECT_TRUE(store->find(sketch.id)->waveform.empty());
        EXPECT_TRUE(storedWaveform(store->folder(sketch.id)).empty());
    }
}

TEST(SorvStoreLoad, LegacyLayerFilesStayUntilTheNewDescriptionIsOnDisk)
{
    StoreRig rig(false);
    copyTree(fixturePath("store/tree"), rig.root());
    const QString legacy = rig.root() + "/" + uuidText(kLegacy);
    for (const char* name : {"/layer1.wav", "/layer2.wav"})
        ASSERT_TRUE(writeSound(legacy + name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4410,
                               [](long long, int) { return 0.5f; }));
    setFileWriteFunctionForTesting(&failMetaWrites);
    {
        auto store = rig.open();
        EXPECT_EQ(store->find(kLegacy)->channels, 2); // the tape in memory is stereo
    }
    setFileWriteFunctionForTesting(nullptr);
    // The old description still names the layers and says mono; the files are all still there,
    // and the stereo tape beside it is read as stereo by its size.
    EXPECT_TRUE(QFileInfo::exists(legacy + "/layer1.wav"));
    EXPECT_TRUE(QFileInfo::exists(legacy + "/layer2.wav"));
    EXPECT_TRUE(readFile(legacy + "/meta.json").contains("layer1.wav"));
    EXPECT_EQ(QFileInfo(legacy + "/tape.f32").size(), 6615 * 8);
    auto reopened = rig.open();
    const SorvRecording* sketch = reopened->find(kLegacy);
    ASSERT_NE(sketch, nullptr);
    EXPECT_EQ(sketch->channels, 1);
    EXPECT_EQ(expectedTapeFrames(*sketch), 6615);
    EXPECT_FALSE(tapeIsLegacyMono(6615 * 8, *sketch));
}

TEST(SorvStoreLoad, MissingRootIsCreatedAndEmpty)
{
    StoreRig rig(false);
    auto store = rig.open();
    EXPECT_TRUE(store->recordings().empty());
    EXPECT_TRUE(QFileInfo(rig.root()).isDir());
}

TEST(SorvStoreLoad, AByteThatIsNotUtf8DoesNotHideASketch)
{
    StoreRig rig(false);
    SorvRecording sketch = sketchWithTake(3000, 48000.0, false);
    sketch.name = "Riff zz";
    QString meta;
    {
        auto store = rig.open();
        ASSERT_TRUE(store->save(sketch).ok());
        meta = store->folder(sketch.id) + "/meta.json";
    }
    QByteArray text = readFile(meta);
    ASSERT_TRUE(text.contains("Riff zz")) << meta.toStdString();
    text.replace("Riff zz", "Riff \xff\xfe");
    ASSERT_TRUE(writeFile(meta, text));

    auto store = rig.open();
    const SorvRecording* loaded = store->find(sketch.id);
    ASSERT_TRUE(loaded) << "the sketch was hidden";
    // Read as Latin-1, so the bytes can still be told.
    EXPECT_EQ(loaded->name, QString("Riff ") + QChar(0xFF) + QChar(0xFE));
    EXPECT_EQ(loaded->lengthSamples, sketch.lengthSamples);
    // The repaired description is what is on disk now.
    EXPECT_TRUE(waitUntil([&] { return QString::fromUtf8(readFile(meta)).toUtf8() == readFile(meta); }, kPatienceMs));
}

TEST(SorvStoreSave, PendingMarksOfTheStoredCopyWin)
{
    struct Case {
        const char* name;
        std::optional<bool> storedPending;
        double storedCreatedAt;
        bool storedHasThirdLayer;
        bool expectPending;
    };
    const std::vector<Case> cases = {
        {"stored cleared, same take", std::nullopt, 30.0, true, false},
        {"stored false, same take", false, 30.0, true, false},
        {"stored still pending", true, 30.0, true, true},
        {"another take", std::nullopt, 31.0, true, true},
        {"stored has two layers", std::nullopt, 30.0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreRig rig(false);
        auto store = rig.open();
        SorvRecording sketch = sketchWithTake(3000, 48000.0, false);
        sketch.layerSnapshots.resize(3, sketch.layerSnapshots[0]);
        for (int i = 0; i < 3; ++i)
            sketch.layerSnapshots[static_cast<std::size_t>(i)].createdAt = Date{10.0 * (i + 1)};
        SorvRecording stored = sketch;
        stored.layerSnapshots[2].pending = c.storedPending;
        stored.layerSnapshots[2].createdAt = Date{c.storedCreatedAt};
        if (!c.storedHasThirdLayer)
            stored.layerSnapshots.pop_back();
        ASSERT_TRUE(store->save(stored).ok());
        SorvRecording incoming = sketch;
        incoming.layerSnapshots[2].pending = true;
        ASSERT_TRUE(store->save(incoming).ok());
        EXPECT_EQ(store->find(sketch.id)->layerSnapshots[2].pending,
                  c.expectPending ? std::optional<bool>(true) : std::nullopt);
    }
}

TEST(SorvStoreSave, NewSketchGoesFirstKnownSketchKeepsItsPlace)
{
    StoreRig rig(false);
    auto store = rig.open();
    SorvStoreListModel model(*store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    SorvRecording a = sketchWithTake(100), b = sketchWithTake(100);
    a.createdAt = Date{10.0};
    b.createdAt = Date{5.0};
    QSignalSpy changed(store.get(), &SorvStore::recordingsChanged);
    ASSERT_TRUE(store->save(a).ok());
    ASSERT_TRUE(store->save(b).ok()); // older, yet first
    EXPECT_EQ(store->recordings()[0].id, b.id);
    a.name = QStringLiteral("renamed");
    ASSERT_TRUE(store->save(a).ok());
    EXPECT_EQ(store->recordings()[1].name, QStringLiteral("renamed"));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1), SorvStoreListModel::NameRole).toString(), QStringLiteral("renamed"));
    EXPECT_EQ(changed.count(), 3);
    store->setRecordings(store->recordings());
    EXPECT_EQ(changed.count(), 3);

    // Layers replace the overview; a sketch without layers keeps what it carries.
    SorvRecording bare = sketchWithTake(100);
    bare.layerSnapshots.clear();
    bare.waveform = {0.1f, 0.2f};
    ASSERT_TRUE(store->save(bare).ok());
    EXPECT_EQ(store->find(bare.id)->waveform, (std::vector<float>{0.1f, 0.2f}));
    SorvRecording silent = sketchWithTake(100);
    silent.lengthSamples = 0;
    silent.waveform = {0.3f};
    ASSERT_TRUE(store->save(silent).ok());
    EXPECT_TRUE(store->find(silent.id)->waveform.empty());
}

TEST(SorvStoreSave, UnwritableFolderFailsButTheSketchIsListed)
{
    StoreRig rig(false);
    auto store = rig.open();
    SorvRecording sketch = sketchWithTake(100);
    // A plain file where the sketch's folder would go.
    writeFile(store->folder(sketch.id), "in the way");
    EXPECT_FALSE(store->save(sketch).ok());
    EXPECT_NE(store->find(sketch.id), nullptr);
    // saveNew lists nothing that isn't on disk.
    SorvRecording other = sketchWithTake(100);
    writeFile(store->folder(other.id), "in the way");
    EXPECT_FALSE(store->saveNew(other).ok());
    EXPECT_EQ(store->find(other.id), nullptr);
}

TEST(SorvStoreSave, TheDescriptionClaimsNoMoreThanItsTapeHoldsOnDisk)
{
    // The length the store is given, the frames "tape.f32" holds (-1: no tape), and the length
    // "meta.json" gives.
    const struct {
        std::int64_t length;
        std::int64_t tapeFrames;
        std::int64_t described;
    } cases[] = {
        {4800, -1, 0}, // a first take whose tape isn't written (or couldn't be)
        {9600, 4800, 4800}, // a later take whose tape is still the one before it
        {4800, 4800, 4800},
        {4800, 9600, 4800}, // a longer tape lengthens nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        SCOPED_TRACE(c.tapeFrames);
        StoreRig rig(false);
        auto store = rig.open();
        const SorvRecording sketch = sketchWithTake(c.length);
        QDir().mkpath(store->folder(sketch.id));
        if (c.tapeFrames >= 0) {
            std::int64_t bytes = 0;
            ASSERT_TRUE(TapeWriter(*filledTape(c.tapeFrames, 0.5f))
                            .writeRawAtomically(store->tapePath(sketch.id), c.tapeFrames, bytes, {})
                            .ok());
        }
        ASSERT_TRUE(store->save(sketch).ok());
        EXPECT_EQ(store->find(sketch.id)->lengthSamples, c.length) << "the list keeps what it was given";
        const QByteArray meta = readFile(store->folder(sketch.id) + "/meta.json");
        const auto described = SorvRecording::decode(std::string_view(meta.constData(), std::size_t(meta.size())));
        ASSERT_TRUE(described.ok()) << described.error().describe();
        EXPECT_EQ(described->lengthSamples, c.described);
        // The take's layer stays described, pending, for the next load to confirm or report lost.
        EXPECT_EQ(described->layerSnapshots.size(), 1u);
    }
}

TEST(SorvStoreFiles, WavNamesFollowTheDisplayName)
{
    StoreRig rig(false);
    auto store = rig.open();
    // Characters of many code points: forty "é"s written with ten accents each, and a 40th
    // character whose last mark (U+1D165, two code units) lies across the 256th unit.
    const QString accented = QString(u'e') + QString(10, QChar(0x0301));
    const QString stem = QString::fromUcs4(U"\U0001D165");
    const QString straddling = QString(39, u'a') + u'b' + QString(215, QChar(0x0301)) + stem;
    const std::vector<std::pair<QString, QString>> cases = {
        {"Take #1", "Take__1.wav"},
        {"?!.", "___.wav"},
        {QString(60, u'a'), QString(40, u'a') + ".wav"},
        {"../../etc", "______etc.wav"},
        {QString::fromUtf8("Lied für Ö"), QString::fromUtf8("Lied_für_Ö.wav")},
        {accented.repeated(41), accented.repeated(40) + ".wav"},
        {straddling + "c", straddling + ".wav"},
        {QString(8 * 1024 * 1024, u'/') + "x", QString(40, u'_') + ".wav"},
    };
    for (const auto& [name, expected] : cases) {
        SorvRecording r;
        r.id = kGood;
        r.name = name;
        EXPECT_EQ(store->wavPath(r), store->folder(kGood) + "/" + expected) << name.left(80).toStdString();
    }
}

TEST(SorvStoreFiles, ARenameTakesTheRenderAlong)
{
    StoreRig rig;
    auto store = rig.open();
    SorvRecording sketch = sketchWithTake(4800);
    sketch.name = QStringLiteral("First");
    ASSERT_NO_FATAL_FAILURE(saveWithTape(*store, sketch));
    const QByteArray render = readFile(store->wavPath(sketch));
    ASSERT_EQ(render.size(), 44 + 4800 * 4);

    const auto wavs = [&] { return QDir(store->folder(sketch.id)).entryList({"*.wav"}, QDir::Files); };
    // A plain rename, then one onto a name whose old render is still there (it is replaced).
    for (const char* name : {"Second", "First"}) {
        if (QString(name) == "First")
            writeFile(store->folder(sketch.id) + "/First.wav", "stale");
        sketch.name = QString::fromLatin1(name);
        ASSERT_TRUE(store->save(sketch).ok());
        ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
        EXPECT_EQ(wavs(), QStringList{QString::fromLatin1(name) + ".wav"}) << name;
        EXPECT_EQ(readFile(store->wavPath(sketch)), render) << name;
    }
}

TEST(SorvStoreFiles, TapeFileSizeClearTapeAndDelete)
{
    StoreRig rig;
    auto store = rig.open();
    SorvRecording sketch = sketchWithTake(100);
    ASSERT_TRUE(store->save(sketch).ok());
    // The save's publish looks at the folder on a worker: done before files are planted there
    // behind the store's back, or it would render a WAV from the planted tape meanwhile.
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
    EXPECT_FALSE(store->hasTapeFile(sketch.id));
    writeFile(store->tapePath(sketch.id), "");
    EXPECT_FALSE(store->hasTapeFile(sketch.id));
    writeFile(store->tapePath(sketch.id), QByteArray(16, '\0'));
    EXPECT_TRUE(store->hasTapeFile(sketch.id));

    writeFile(store->wavPath(sketch), "RIFF");
    writeFile(store->folder(sketch.id) + "/lost-take.json", "{}");
    writeFile(store->folder(sketch.id) + "/.tape.f32.X.part", "x");
    store->clearTape(sketch);
    EXPECT_EQ(entriesOf(store->folder(sketch.id)), QStringList{"meta.json"});
    EXPECT_NE(store->find(sketch.id), nullptr);

    // A sketch without a folder still leaves the list and the registry.
    SuiteEntry entry;
    entry.id = sketch.id;
    entry.apps = {"sorv"};
    entry.wavName = uuidText(sketch.id) + ".wav";
    rig.suite->setEntries({entry});
    rig.suite->saveRegistry();
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
    QDir(store->folder(sketch.id)).removeRecursively();
    QSignalSpy changed(store.get(), &SorvStore::recordingsChanged);
    store->deleteRecording(sketch);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store->find(sketch.id), nullptr);
    EXPECT_TRUE(rig.suite->entries().empty());
}

TEST(TapeLayout, SizeDecidesWhenTheDescriptionSaysMono)
{
    struct Case {
        std::int64_t bytes, length, channels;
        bool mono;
    };
    const std::vector<Case> cases = {
        {400, 100, 1, true}, // legacy mono tape
        {800, 100, 1, false}, // stereo tape written before the description caught up
        {1600, 100, 1, false}, // stereo tape that grew past the description
        {400, 100, 2, false}, // a stereo claim holds
        {800, 0, 1, true}, // no length to compare with
        {100, 100, 1, true}, // short file: the claim decides
    };
    for (const Case& c : cases)
        EXPECT_EQ(tapeIsLegacyMono(c.bytes, c.length, c.channels), c.mono)
            << c.bytes << " " << c.length << " " << c.channels;
    EXPECT_EQ(tapeFrames(800, 100, 1), 100);
}

TEST(SorvStorePublish, RegeneratesTheWavAndRegistersTheSketch)
{
    StoreRig rig;
    auto store = rig.open();
    SorvRecording sketch = sketchWithTake(4800);
    sketch.name = QStringLiteral("a/b");
    // The description still says mono, but the tape on disk is stereo: the size decides.
    sketch.channels = 1;
    ASSERT_NO_FATAL_FAILURE(saveWithTape(*store, sketch));
    EXPECT_EQ(QFileInfo(store->wavPath(sketch)).size(), 44 + 4800 * 4);
    ASSERT_EQ(rig.suite->entries().size(), 1u);
    const SuiteEntry& e = rig.suite->entries()[0];
    EXPECT_EQ(e.id, sketch.id);
    EXPECT_EQ(e.title, QStringLiteral("a/b"));
    EXPECT_EQ(e.apps, std::vector<QString>{"sorv"});
    EXPECT_DOUBLE_EQ(e.durationSec, 0.1);
    EXPECT_EQ(e.waveform.size(), 96u);
    EXPECT_EQ(e.wavName, uuidText(sketch.id) + ".wav");
    EXPECT_EQ(readFile(*rig.suite->audioPath(e)), readFile(store->wavPath(sketch)));
    EXPECT_TRUE(readFile(rig.group.file("registry.json")).contains("\"a/b\""));

    // A sibling's tag and owner survive; ours is added once.
    std::vector<SuiteEntry> entries = rig.suite->entries();
    entries[0].apps = {"vindle"};
    entries[0].owner = "vindle";
    rig.suite->setEntries(entries);
    rig.suite->saveRegistry();
    ASSERT_TRUE(store->save(sketch).ok());
    ASSERT_TRUE(store->save(sketch).ok());
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
    EXPECT_EQ(rig.suite->entries()[0].apps, (std::vector<QString>{"vindle", "sorv"}));
    EXPECT_EQ(rig.suite->entries()[0].owner, QStringLiteral("vindle"));
}

TEST(SorvStorePublish, ClearingTheTapeWithdrawsTheSketchFromTheFamily)
{
    // Published alone, the entry and its staged audio go; published with a sibling's tag too,
    // the entry stays the sibling's, without ours.
    for (const bool siblingHoldsIt : {false, true}) {
        SCOPED_TRACE(siblingHoldsIt);
        StoreRig rig;
        auto store = rig.open();
        SorvRecording sketch = sketchWithTake(4800);
        ASSERT_NO_FATAL_FAILURE(saveWithTape(*store, sketch));
        ASSERT_EQ(rig.suite->entries().size(), 1u);
        const QString staged = *rig.suite->audioPath(rig.suite->entries()[0]);
        ASSERT_TRUE(QFileInfo::exists(staged));
        if (siblingHoldsIt) {
            std::vector<SuiteEntry> entries = rig.suite->entries();
            entries[0].apps.push_back("vindle");
            rig.suite->setEntries(entries);
            rig.suite->saveRegistry();
        }

        // CLEAR SKETCH: the tape goes, then the emptied sketch is saved.
        store->clearTape(sketch);
        sketch.layerSnapshots.clear();
        sketch.waveform.clear();
        sketch.lengthSamples = 0;
        ASSERT_TRUE(store->save(sketch).ok());
        ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
        rig.suite->reloadRegistry();
        if (siblingHoldsIt) {
            ASSERT_EQ(rig.suite->entries().size(), 1u);
            EXPECT_EQ(rig.suite->entries()[0].apps, std::vector<QString>{"vindle"});
        } else {
            EXPECT_TRUE(rig.suite->entries().empty());
            EXPECT_FALSE(QFileInfo::exists(staged));
        }
    }
}

TEST(SorvStorePublish, SketchWithoutAudioIsNotPublished)
{
    StoreRig rig;
    auto store = rig.open();
    SorvRecording sketch = sketchWithTake(0);
    sketch.lengthSamples = 0;
    writeFile(store->tapePath(sketch.id), QByteArray(64, '\0'));
    QDir().mkpath(store->folder(sketch.id));
    writeFile(store->tapePath(sketch.id), QByteArray(64, '\0'));
    ASSERT_TRUE(store->save(sketch).ok());
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
    EXPECT_TRUE(rig.suite->entries().empty());
}

TEST(SorvStorePublish, ReconcilePrunesOnlyOurGoneEntriesWithOneWrite)
{
    StoreRig rig;
    auto store = rig.open();
    std::vector<SorvRecording> sketches;
    for (int i = 0; i < 3; ++i) {
        SorvRecording s = sketchWithTake(480);
        QDir().mkpath(store->folder(s.id));
        writeFile(store->wavPath(s), QByteArray(44, '\0'));
        store->save(s).ok();
        sketches.push_back(s);
    }
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
    std::vector<SuiteEntry> entries = rig.suite->entries();
    SuiteEntry gone = entries[0];
    gone.id = QUuid::createUuid();
    SuiteEntry theirs = gone;
    theirs.id = QUuid::createUuid();
    theirs.apps = {"vindle"};
    entries.push_back(gone);
    entries.push_back(theirs);
    rig.suite->setEntries(entries);
    rig.suite->saveRegistry();

    const int writesBefore = rig.suite->registryWrites();
    store->publisher().reconcile();
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
    // One write for the prune; our sketches, published as they are, are not published again.
    EXPECT_EQ(rig.suite->registryWrites() - writesBefore, 1);
    ASSERT_EQ(rig.suite->entries().size(), 4u);
    for (const SuiteEntry& e : rig.suite->entries())
        EXPECT_NE(e.id, gone.id);
}

TEST(SorvStorePublish, ASketchIsPublishedOncePerChangeOfWhatTheFamilySees)
{
    StoreRig rig;
    auto store = rig.open();
    SorvRecording sketch = sketchWithTake(4800);
    QDir().mkpath(store->folder(sketch.id));
    std::int64_t bytes = 0;
    ASSERT_TRUE(
        TapeWriter(*filledTape(4800, 0.5f)).writeRawAtomically(store->tapePath(sketch.id), 4800, bytes, {}).ok());
    const auto writesAfter = [&](const std::function<void()>& change) {
        const int before = rig.suite->registryWrites();
        change();
        EXPECT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
        return rig.suite->registryWrites() - before;
    };

    EXPECT_EQ(writesAfter([&] { store->save(sketch).ok(); }), 1);
    const struct {
        const char* change;
        std::function<void()> apply;
        int writes;
    } cases[] = {
        {"saved again as it is", [&] { store->save(sketch).ok(); }, 0},
        {"a loop handle moved",
         [&] {
             sketch.loopStart = 0.01;
             sketch.loopEnd = 0.05;
             store->save(sketch).ok();
         },
         0},
        {"the library appears again", [&] { store->publisher().reconcile(); }, 0},
        {"renamed",
         [&] {
             sketch.name = QStringLiteral("Riff");
             store->save(sketch).ok();
         },
         1},
        {"a new take",
         [&] {
             sketch.lengthSamples = 9600;
             ASSERT_TRUE(TapeWriter(*filledTape(9600, 0.25f))
                             .writeRawAtomically(store->tapePath(sketch.id), 9600, bytes, {})
                             .ok());
             QFile::remove(store->wavPath(sketch));
             store->save(sketch).ok();
         },
         1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writesAfter(c.apply), c.writes) << c.change;

    // Our entry gone from the registry (a sibling rewrote it): the next reconcile puts it back.
    rig.suite->setEntries({});
    rig.suite->saveRegistry();
    EXPECT_EQ(writesAfter([&] { store->publisher().reconcile(); }), 1);
    ASSERT_EQ(rig.suite->entries().size(), 1u);
    EXPECT_EQ(rig.suite->entries()[0].title, QStringLiteral("Riff"));
}

// A render of a long take takes a while to copy to the family: the library showing meanwhile
// (its entry not registered yet) or another save waits for that copy instead of starting one of
// its own beside it, and what changed meanwhile still reaches the family.
TEST(SorvStorePublish, ASketchIsCopiedToTheFamilyByOneWorkerAtATime)
{
    StoreRig rig;
    auto store = rig.open();
    constexpr std::int64_t kFrames = 48000 * 10;
    SorvRecording sketch = sketchWithTakeOnDisk(*store, kFrames);
    ASSERT_FALSE(::testing::Test::HasFailure());

    // Nothing is registered before the main thread hears back from the staging worker.
    ASSERT_TRUE(store->save(sketch).ok());
    store->publisher().reconcile(); // what the library does when it shows
    store->publisher().reconcile();
    sketch.name = QStringLiteral("Riff");
    ASSERT_TRUE(store->save(sketch).ok());
    EXPECT_EQ(store->publisher().inFlight(), 1);

    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }, kPatienceMs));
    ASSERT_EQ(rig.suite->entries().size(), 1u);
    EXPECT_EQ(rig.suite->entries()[0].title, QStringLiteral("Riff"));
    EXPECT_EQ(readFile(rig.group.file("audio") + "/" + uuidText(sketch.id) + ".wav"), readFile(store->wavPath(sketch)));
}

namespace {

// Waits, without running the event loop (the staging's answer stays queued meanwhile), until
// the file at `path` is there and is not `before`.
bool waitForAnotherFile(const QString& path, const std::optional<FileVersion>& before)
{
    QDeadlineTimer deadline(kPatienceMs);
    for (;;) {
        if (const std::optional<FileVersion> now = regularFileVersion(path); now && now != before)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
}

} // namespace

// A staging whose copy reached the family after its sketch went, or its audio was wiped, lists
// nothing and leaves nothing behind; a copy a sibling's entry still names stays theirs.
TEST(SorvStorePublish, AStagingThatEndsAfterTheSketchOrItsAudioWentLeavesNothing)
{
    const struct {
        const char* ending;
        bool siblingListsIt;
        std::function<void(SorvStore&, const SorvRecording&)> end;
    } cases[] = {
        {"deleted", false, [](SorvStore& store, const SorvRecording& sketch) { store.deleteRecording(sketch); }},
        {"tape cleared", false, [](SorvStore& store, const SorvRecording& sketch) { store.clearTape(sketch); }},
        {"deleted, a sibling lists it", true,
         [](SorvStore& store, const SorvRecording& sketch) { store.deleteRecording(sketch); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        StoreRig rig;
        auto store = rig.open();
        constexpr std::int64_t kFrames = 48000 * 10;
        SorvRecording sketch = sketchWithTakeOnDisk(*store, kFrames);
        ASSERT_TRUE(QFileInfo::exists(store->wavPath(sketch)));
        const QString copy = rig.group.file("audio") + "/" + uuidText(sketch.id) + ".wav";
        if (c.siblingListsIt) {
            // Published, listed by a sibling app too, then a new take to copy.
            ASSERT_TRUE(store->save(sketch).ok());
            ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }, kPatienceMs));
            ASSERT_EQ(rig.suite->entries().size(), 1u);
            std::vector<SuiteEntry> entries = rig.suite->entries();
            entries[0].apps.push_back("vindle");
            rig.suite->setEntries(entries);
            rig.suite->saveRegistry();
            std::int64_t bytes = 0;
            ASSERT_TRUE(
                TapeWriter(*filledTape(kFrames, -0.5f))
                    .writeTapeAndRender(store->tapePath(sketch.id), store->wavPath(sketch), kFrames, bytes, nullptr)
                    .ok());
        }
        const std::optional<FileVersion> before = regularFileVersion(copy);
        ASSERT_TRUE(store->save(sketch).ok());
        ASSERT_EQ(store->publisher().inFlight(), 1);
        ASSERT_TRUE(waitForAnotherFile(copy, before)) << "the staging made no copy";
        c.end(*store, sketch);

        ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }, kPatienceMs));
        rig.suite->reloadRegistry();
        for (const SuiteEntry& entry : rig.suite->entries())
            EXPECT_EQ(std::count(entry.apps.begin(), entry.apps.end(), "sorv"), 0)
                << "the family lists the sketch again";
        EXPECT_EQ(QFileInfo::exists(copy), c.siblingListsIt);
        EXPECT_EQ(rig.suite->entries().size(), c.siblingListsIt ? 1u : 0u);
    }
}

namespace {

// Fails the first write into a temporary of the family's audio folder (a disk full for a moment);
// every other write goes through.
std::atomic<int> familyCopyFailures{0};
ssize_t failFamilyCopiesOnce(int fd, const void* data, std::size_t size)
{
    if (writesAFamilyCopy(fd) && familyCopyFailures.exchange(0) > 0) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, size);
}

} // namespace

// The library showing while a sketch's copy runs leaves that sketch to the copy: when the copy
// fails, the sketch is copied again once it ends, not left out of the family until a later visit.
TEST(SorvStorePublish, ACopyThatFailsWhileTheLibraryShowsIsMadeAgainOnceItEnds)
{
    StoreRig rig;
    auto store = rig.open();
    SorvRecording sketch = sketchWithTakeOnDisk(*store, 4800);
    ASSERT_FALSE(::testing::Test::HasFailure());
    familyCopyFailures = 1;
    setFileWriteFunctionForTesting(&failFamilyCopiesOnce);
    const auto restore = qScopeGuard([] { setFileWriteFunctionForTesting(nullptr); });

    ASSERT_TRUE(store->save(sketch).ok());
    store->publisher().reconcile(); // what the library does when it shows
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }, kPatienceMs));
    EXPECT_EQ(familyCopyFailures, 0) << "no copy failed";
    rig.suite->reloadRegistry();
    ASSERT_EQ(rig.suite->entries().size(), 1u) << "the sketch is missing from the family";
    EXPECT_EQ(rig.suite->entries()[0].id, sketch.id);
    EXPECT_EQ(readFile(rig.group.file("audio") + "/" + uuidText(sketch.id) + ".wav"), readFile(store->wavPath(sketch)));
}

TEST(SorvStorePublish, OpeningAnUnchangedSketchAgainNeitherRendersNorCopiesItAgain)
{
    StoreRig rig;
    std::unique_ptr<SorvStore> store = rig.open();
    // A minute's take, saved as a take is: tape and render side by side, the render on a thread
    // of its own, so either may be written last.
    constexpr std::int64_t kFrames = 48000 * 60;
    SorvRecording sketch = sketchWithTakeOnDisk(*store, kFrames);
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_TRUE(store->save(sketch).ok());
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }, kPatienceMs));
    // A file written again is a new file (every write renames a fresh one into place).
    const auto version = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0
            ? std::tuple(st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec)
            : std::tuple(ino_t{0}, time_t{0}, long{0});
    };
    const QString render = store->wavPath(sketch);
    const QString copy = rig.group.file("audio") + "/" + uuidText(sketch.id) + ".wav";
    auto rendered = version(render);
    auto copied = version(copy);
    ASSERT_NE(std::get<0>(copied), ino_t{0}) << "the save made no family copy";

    // Each open compared with the one before: a render made again, once or every time, shows.
    for (int open = 1; open <= 2; ++open) {
        store.reset();
        store = rig.open();
        store->publisher().reconcile(); // what the library does when it shows
        ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }, kPatienceMs));
        EXPECT_EQ(std::exchange(rendered, version(render)), rendered)
            << "open " << open << " rendered the unchanged tape again";
        EXPECT_EQ(std::exchange(copied, version(copy)), copied)
            << "open " << open << " copied the unchanged render to the family again";
    }

    // The next take of the same length, cut off between the tape's rename and the render's: the
    // open after it renders the new tape, and the family gets that render.
    std::int64_t bytes = 0;
    ASSERT_TRUE(TapeWriter(*filledTape(kFrames, -0.25f))
                    .writeRawAtomically(store->tapePath(sketch.id), kFrames, bytes, {})
                    .ok());
    store.reset();
    store = rig.open();
    store->publisher().reconcile();
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }, kPatienceMs));
    const QByteArray wav = readFile(render);
    ASSERT_EQ(wav.size(), 44 + kFrames * 4);
    std::int16_t first = 0;
    std::memcpy(&first, wav.constData() + 44, sizeof first);
    EXPECT_EQ(first, TapeWriter::pcm16(-0.25f)) << "the stale render was kept";
    EXPECT_EQ(readFile(copy), wav) << "the family kept the stale render";
}

namespace {

// The model's rows as the store's ids and names must read.
void expectRowsMatchTheStore(const SorvStoreListModel& model, const SorvStore& store)
{
    ASSERT_EQ(model.rowCount(), static_cast<int>(store.recordings().size()));
    for (int row = 0; row < model.rowCount(); ++row) {
        const SorvRecording& r = store.recordings()[static_cast<std::size_t>(row)];
        EXPECT_EQ(model.data(model.index(row), SorvStoreListModel::IdRole).toString(), uuidText(r.id)) << row;
        EXPECT_EQ(model.data(model.index(row), SorvStoreListModel::NameRole).toString(), r.name) << row;
    }
}

} // namespace

TEST(SorvStoreListModel, SaveChangesOneRowInsertKeepsIdentitiesDeleteRemovesOne)
{
    StoreRig rig(false);
    auto store = rig.open();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(store->save(sketchWithTake(100)).ok());
    SorvStoreListModel model(*store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy reset(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    std::vector<QPersistentModelIndex> rows;
    for (int row = 0; row < 3; ++row)
        rows.emplace_back(model.index(row));
    const std::vector<SorvRecording> before = store->recordings();

    SorvRecording renamed = before[1];
    renamed.name = QStringLiteral("renamed");
    ASSERT_TRUE(store->save(renamed).ok());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 1);
    ASSERT_TRUE(store->save(renamed).ok()); // the same again: nothing to tell
    EXPECT_EQ(changed.count(), 1);

    ASSERT_TRUE(store->save(sketchWithTake(100)).ok());
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].row(), static_cast<int>(i) + 1);
        EXPECT_EQ(rows[i].data(SorvStoreListModel::IdRole).toString(), uuidText(before[i].id));
    }

    store->deleteRecording(before[1]);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 2);
    EXPECT_EQ(removed[0][2].toInt(), 2);
    EXPECT_FALSE(rows[1].isValid());
    EXPECT_EQ(rows[2].data(SorvStoreListModel::IdRole).toString(), uuidText(before[2].id));
    EXPECT_EQ(reset.count(), 0);
    expectRowsMatchTheStore(model, *store);
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
}

TEST(SorvStoreListModel, FollowsAnyNewListByIdentity)
{
    using List = std::vector<SorvRecording>;
    auto fresh = [] {
        SorvRecording r = sketchWithTake(10);
        r.name = QStringLiteral("new");
        return r;
    };
    const std::vector<std::pair<const char*, std::function<List(List)>>> cases = {
        {"rename one",
         [](List l) {
             l[2].name = QStringLiteral("x");
             return l;
         }},
        {"new in the middle",
         [&](List l) {
             l.insert(l.begin() + 2, {fresh(), fresh()});
             return l;
         }},
        {"remove ends",
         [](List l) {
             l.erase(l.begin());
             l.pop_back();
             return l;
         }},
        {"remove every other",
         [](List l) {
             return List{l[1], l[3]};
         }},
        {"reverse",
         [](List l) {
             std::reverse(l.begin(), l.end());
             return l;
         }},
        {"rotate, add, drop and rename",
         [&](List l) {
             std::rotate(l.begin(), l.begin() + 3, l.end());
             l.erase(l.begin() + 1);
             l.push_back(fresh());
             l[0].name = QStringLiteral("y");
             return l;
         }},
        {"one identity twice",
         [](List l) {
             l.push_back(l[0]);
             return l;
         }},
        {"clear", [](List) { return List{}; }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        StoreRig rig(false);
        auto store = rig.open();
        List list;
        for (int i = 0; i < 5; ++i) {
            list.push_back(sketchWithTake(10));
            list.back().name = QString::number(i);
        }
        store->setRecordings(list);
        SorvStoreListModel model(*store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy reset(&model, &QAbstractItemModel::modelAboutToBeReset);
        std::vector<QPersistentModelIndex> rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows.emplace_back(model.index(row));

        const List next = change(list);
        store->setRecordings(next);
        EXPECT_EQ(reset.count(), 0);
        expectRowsMatchTheStore(model, *store);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const bool kept =
                std::any_of(next.begin(), next.end(), [&](const SorvRecording& r) { return r.id == list[i].id; });
            EXPECT_EQ(rows[i].isValid(), kept) << i;
            if (kept) {
                EXPECT_EQ(rows[i].data(SorvStoreListModel::IdRole).toString(), uuidText(list[i].id)) << i;
            }
        }
    }
}
