// Opening a long sketch: its tape arrives from the disk a piece at a time while the screen shows
// it, and nothing plays or records until all of it is in; a read that fails leaves the sketch as
// it was and says so; a sketch cleared while its tape arrives drops what is still coming.
#include "screen_fixture.h"

#include "session/playback_gain.h"
#include "session/tape_arrival.h"
#include "screens/recording/controls/transport_controls.h"
#include "store/model/tape_reader.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

using namespace sorv;
using namespace sorv::test;

namespace {

constexpr std::int64_t kPiece = TapeReader::kPieceFrames;
// Three whole pieces and a part of a fourth.
constexpr std::int64_t kFrames = 3 * kPiece + 12345;

// A saved sketch with one take at 48000 Hz over a stereo tape of `frames` frames on disk.
SorvRecording savedLongSketch(ScreenFixture& fx, std::int64_t frames = kFrames)
{
    SorvRecording sketch = ScreenFixture::newSketch();
    sketch.name = QStringLiteral("long");
    sketch.lengthSamples = frames;
    WaveformLayer layer;
    layer.lengthSamples = frames;
    layer.sampleRate = 48000;
    layer.strokes = std::vector<WaveformStroke>(40);
    sketch.layerSnapshots = {layer};
    EXPECT_TRUE(fx.store->save(sketch));
    fx.writeTapeFile(sketch.id, frames, 2, 0.25f);
    return sketch;
}

// Runs the screen's one file read on a thread of its own, as the worker pool would, then hands
// the main thread the arrivals it posted; the read's end is left for the caller.
std::function<void()> readOnAWorker(ScreenFixture& fx)
{
    EXPECT_EQ(fx.offloaded.size(), 1u);
    auto jobs = fx.offloaded.take();
    std::thread worker(jobs.front().first);
    worker.join();
    QCoreApplication::sendPostedEvents();
    return jobs.front().second;
}

bool canPlay(RecordingScreenController& screen)
{
    return screen.transportControls()->clusterPlay().value("enabled").toBool();
}

} // namespace

TEST(TapeArrival, ALongTapeArrivesPieceByPieceAndNothingPlaysOrRecordsUntilItIsIn)
{
    ScreenFixture fx;
    const SorvRecording sketch = savedLongSketch(fx);
    RecordingScreenController& screen = fx.open(sketch);
    ASSERT_TRUE(fx.waitForEngine());
    TapeArrival& arrival = screen.session().arrival();
    TransportControls& transport = *screen.transportControls();

    // Before a byte has come: the screen says so and waits.
    EXPECT_TRUE(arrival.arriving());
    EXPECT_EQ(screen.status().property("tapeLoadingText").toString(), QStringLiteral("LOADING THE TAPE \u00b7 0%"));
    EXPECT_TRUE(transport.recordDimmed());
    EXPECT_FALSE(transport.recordEnabled());
    EXPECT_FALSE(canPlay(screen));

    std::vector<std::int64_t> seen;
    std::vector<QString> lines;
    QObject::connect(&arrival, &TapeArrival::changed, [&] {
        seen.push_back(arrival.framesArrived());
        lines.push_back(screen.status().property("tapeLoadingText").toString());
    });
    const std::function<void()> readEnds = readOnAWorker(fx);

    // Each piece reached the screen on its own, in order.
    EXPECT_EQ(seen, (std::vector<std::int64_t>{kPiece, 2 * kPiece, 3 * kPiece, kFrames}));
    EXPECT_EQ(lines.front(), QStringLiteral("LOADING THE TAPE \u00b7 33%"));
    EXPECT_TRUE(arrival.arriving());

    // All the frames are read but the tape is not the screen's yet: R, Space and the buttons do
    // nothing, and nothing is written.
    EXPECT_TRUE(screen.session().transport().handleKey(QStringLiteral("r")));
    EXPECT_TRUE(screen.session().transport().handleKey(QStringLiteral(" ")));
    transport.clusterRecord();
    transport.clusterPlayTap();
    EXPECT_FALSE(screen.session().take().isOverdubbing());
    EXPECT_FALSE(screen.engine().transport().isPlaying());
    EXPECT_FALSE(screen.session().tape());
    EXPECT_EQ(fx.count("detail.startTake.fail"), 1);
    EXPECT_EQ(QFileInfo(fx.store->tapePath(sketch.id)).size(), kFrames * 8);

    readEnds();
    EXPECT_TRUE(arrival.in());
    EXPECT_EQ(screen.status().property("tapeLoadingText").toString(), QString());
    ASSERT_TRUE(screen.session().tape());
    const SorvTape& tape = *screen.session().tape();
    EXPECT_EQ(tape.writeEnd(), kFrames);
    EXPECT_EQ(tape.buffer()[2 * (kFrames - 1) + 1], 0.25f);
    EXPECT_TRUE(screen.isEngineReady());
    EXPECT_FALSE(transport.recordDimmed());
    EXPECT_TRUE(transport.recordEnabled());
    EXPECT_TRUE(canPlay(screen));
}

// The loudness of an opened tape comes from its pieces as they arrived, with no second pass over
// the tape: the player's gain is set the moment the read ends, and it is the gain for the peak a
// pass over the whole tape finds, wherever the loudest sample sits.
TEST(TapeArrival, TheLoudnessOfAnOpenedTapeIsTakenFromItsPiecesAsTheyArrive)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::int64_t, float>> samples; // sample index (2 per frame) → value
        float peak;
    };
    const std::int64_t boundary = 2 * kPiece; // the first sample of the second piece
    const std::vector<Case> cases = {
        {"in the first piece", {{7, -0.5f}, {boundary + 9, 0.3f}}, 0.5f},
        {"in the last piece", {{11, 0.2f}, {2 * kFrames - 1, -0.75f}}, 0.75f},
        {"either side of a piece boundary", {{boundary - 1, 0.4f}, {boundary, -0.6f}}, 0.6f},
        {"silence", {}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenFixture fx;
        const SorvRecording sketch = savedLongSketch(fx);
        std::vector<float> samples(std::size_t(2 * kFrames), 0.0f);
        for (const auto& [at, value] : c.samples)
            samples[std::size_t(at)] = value;
        QFile file(fx.store->tapePath(sketch.id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * sizeof(float)));
        file.close();
        RecordingScreenController& screen = fx.open(sketch);
        ASSERT_TRUE(fx.waitForEngine());
        ASSERT_TRUE(screen.session().look().normalizeEnabled());
        screen.engine().setNormalizationGain(-1.0f); // none yet

        readOnAWorker(fx)();
        ASSERT_TRUE(screen.session().tape());
        EXPECT_FLOAT_EQ(screen.session().tape()->peak(), c.peak);
        EXPECT_FLOAT_EQ(screen.engine().normalizationGain(), normalizationGain(c.peak, true));
    }
}

TEST(TapeArrival, AReadThatFailsMidwayLeavesTheSketchAsItWasAndRefusesTakes)
{
    ScreenFixture fx;
    int reads = 0;
    fx.readTapePiece = [&reads](TapeReader& reader, float* into, std::int64_t frames) -> FileResult<std::int64_t> {
        if (++reads == 3)
            return FileError::fromErrno(EIO, "read tape.f32");
        return reader.readNext(into, frames);
    };
    const SorvRecording sketch = savedLongSketch(fx);
    const QByteArray metaBefore = test::readFile(fx.store->folder(sketch.id) + QStringLiteral("/meta.json"));
    RecordingScreenController& screen = fx.open(sketch);
    ASSERT_TRUE(fx.waitForEngine());
    TapeArrival& arrival = screen.session().arrival();

    readOnAWorker(fx)();
    EXPECT_EQ(reads, 3);
    EXPECT_TRUE(arrival.unreadable());
    EXPECT_EQ(screen.status().property("engineCard").toString(), QStringLiteral("unreadable"));
    EXPECT_EQ(screen.status().property("engineCardText").toString(),
              QStringLiteral("THE TAPE COULDN'T BE READ \u2014 NOTHING CAN BE RECORDED"));
    ASSERT_EQ(fx.count("loadTape.failed"), 1);
    const auto failed =
        std::find_if(fx.logs.begin(), fx.logs.end(), [](const auto& l) { return l.first == "loadTape.failed"; });
    EXPECT_NE(failed->second.find("read tape.f32"), std::string::npos) << failed->second;

    // The sketch is as it was: its length and takes in memory and on disk, its tape file.
    EXPECT_FALSE(screen.session().tape());
    EXPECT_EQ(screen.session().sketch().lengthSamples, kFrames);
    EXPECT_EQ(screen.session().sketch().layerSnapshots, sketch.layerSnapshots);
    EXPECT_EQ(test::readFile(fx.store->folder(sketch.id) + QStringLiteral("/meta.json")), metaBefore);

    // A take would replace the stored tape with the take alone: none starts, by key or button,
    // and dismissing the card changes nothing about that.
    EXPECT_TRUE(screen.isEngineReady());
    EXPECT_FALSE(screen.transportControls()->recordEnabled());
    EXPECT_FALSE(canPlay(screen));
    screen.status().pressEngineCardButton();
    EXPECT_EQ(screen.status().property("engineCard").toString(), QString());
    screen.session().transport().handleKey(QStringLiteral("r"));
    screen.transportControls()->clusterRecord();
    EXPECT_FALSE(screen.session().take().isOverdubbing());
    fx.settleSaves();
    EXPECT_EQ(QFileInfo(fx.store->tapePath(sketch.id)).size(), kFrames * 8);
}

TEST(TapeArrival, ASketchClearedWhileItsTapeArrivesDropsWhatIsStillComing)
{
    ScreenFixture fx;
    const SorvRecording sketch = savedLongSketch(fx);
    RecordingScreenController& screen = fx.open(sketch);
    ASSERT_TRUE(fx.waitForEngine());

    screen.session().clearing().clearSketch();
    EXPECT_TRUE(screen.session().arrival().in());
    const std::shared_ptr<SorvTape> fresh = screen.session().tape();
    ASSERT_TRUE(fresh);

    readOnAWorker(fx)();
    EXPECT_EQ(fx.count("loadTape.dropped"), 1);
    EXPECT_EQ(screen.session().tape(), fresh);
    EXPECT_EQ(fresh->writeEnd(), 0);
    EXPECT_EQ(screen.session().sketch().lengthSamples, 0);
    EXPECT_TRUE(screen.session().sketch().layerSnapshots.empty());
    EXPECT_TRUE(screen.isEngineReady());
    EXPECT_TRUE(screen.transportControls()->recordEnabled());
}

namespace {

// The sketch as the store's load reads it from disk now.
SorvRecording relaunched(ScreenFixture& fx, const QUuid& id)
{
    fx.store = std::make_unique<SorvStore>(fx.dir.path(), &fx.noFamily);
    const SorvRecording* read = fx.store->find(id);
    EXPECT_TRUE(read);
    return read ? *read : SorvRecording{};
}

std::optional<SorvRecording> onDisk(ScreenFixture& fx, const QUuid& id)
{
    const QByteArray text = test::readFile(fx.store->folder(id) + QStringLiteral("/meta.json"));
    auto decoded = SorvRecording::decode(std::string_view(text.constData(), std::size_t(text.size())));
    return decoded ? std::optional<SorvRecording>(*decoded) : std::nullopt;
}

} // namespace

TEST(TapeArrival, AFileLongerThanTheRepairedLengthIsReadOnlyAsFarAsTheLength)
{
    ScreenFixture fx;
    constexpr std::int64_t held = 4096; // whole blocks of audio
    constexpr std::int64_t claimed = std::int64_t{8} << 20; // the rest a hole
    SorvRecording sketch = ScreenFixture::newSketch();
    sketch.lengthSamples = claimed;
    ASSERT_TRUE(fx.store->save(sketch));
    fx.writeTapeFile(sketch.id, held, 2, 0.25f);
    QFile tape(fx.store->tapePath(sketch.id));
    ASSERT_TRUE(tape.resize(claimed * 8));

    const SorvRecording repaired = relaunched(fx, sketch.id);
    ASSERT_EQ(repaired.lengthSamples, held) << "the store's load no longer repairs a sparse tape";
    RecordingScreenController& screen = fx.open(repaired);
    ASSERT_TRUE(fx.waitForEngine());
    readOnAWorker(fx)();

    ASSERT_TRUE(screen.session().tape());
    EXPECT_EQ(screen.session().tape()->writeEnd(), held);
    EXPECT_EQ(fx.count("loadTape.beyondLength"), 1);
    EXPECT_EQ(screen.session().sketch().lengthSamples, held);
    ASSERT_TRUE(onDisk(fx, sketch.id));
    EXPECT_EQ(onDisk(fx, sketch.id)->lengthSamples, held);
}

TEST(TapeArrival, ARateThatCantBeRightNeverLoadsATapeShort)
{
    constexpr std::int64_t frames = 96000;
    for (const bool throughTheStore : {true, false}) {
        SCOPED_TRACE(throughTheStore ? "repaired by the store's load" : "handed straight to the screen");
        ScreenFixture fx;
        const SorvRecording sketch = savedLongSketch(fx, frames);
        const QString meta = fx.store->folder(sketch.id) + QStringLiteral("/meta.json");
        Json json = Json::parse(test::readFile(meta).toStdString());
        json["sampleRate"] = -48000;
        ASSERT_TRUE(test::writeFile(meta, QByteArray::fromStdString(json.dump())));

        SorvRecording opened = sketch;
        opened.sampleRate = -48000;
        if (throughTheStore) {
            opened = relaunched(fx, sketch.id);
            EXPECT_EQ(opened.sampleRate, 48000.0);
        }
        RecordingScreenController& screen = fx.open(opened);
        ASSERT_TRUE(fx.waitForEngine());
        readOnAWorker(fx)();
        ASSERT_TRUE(screen.session().tape());
        EXPECT_EQ(screen.session().tape()->writeEnd(), frames);
        EXPECT_EQ(screen.session().sketch().lengthSamples, frames);
        EXPECT_EQ(fx.count("loadTape.short"), 0);
        if (!throughTheStore)
            continue;

        // The next take is saved, its render at the sketch's rate.
        RecordingSession& s = screen.session();
        s.take().toggleRecord();
        fx.render(200, 0.3f);
        s.take().toggleRecord();
        fx.settleSaves();
        const SorvRecording* stored = fx.store->find(sketch.id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->layerSnapshots.size(), 2u);
        EXPECT_GE(stored->lengthSamples, frames);
        const QByteArray header = test::readFile(fx.store->wavPath(*stored)).left(28);
        ASSERT_EQ(header.size(), 28);
        std::uint32_t rate = 0;
        std::memcpy(&rate, header.constData() + 24, 4);
        EXPECT_EQ(rate, 48000u);
    }
}

namespace {

// A tape whose level changes from frame to frame (a sawtooth whose period is no multiple of an
// overview stroke), so strokes cut at other frames come out different.
void writeSawtoothTape(const QString& path, std::int64_t frames)
{
    std::vector<float> samples(std::size_t(2 * frames));
    for (std::int64_t f = 0; f < frames; ++f)
        samples[std::size_t(2 * f)] = samples[std::size_t(2 * f + 1)] = 0.1f + 0.8f * float(f % 4001) / 4001.0f;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * sizeof(float)));
}

// A saved sketch over a sawtooth tape of `frames` frames, with one take or none.
SorvRecording savedSawtoothSketch(ScreenFixture& fx, std::int64_t frames, bool withLayers)
{
    SorvRecording sketch = savedLongSketch(fx, frames);
    if (!withLayers) {
        sketch.layerSnapshots.clear();
        EXPECT_TRUE(fx.store->save(sketch));
    }
    writeSawtoothTape(fx.store->tapePath(sketch.id), frames);
    return sketch;
}

std::vector<float> amplitudesOf(const StrokeArray& strokes)
{
    return {strokes.amplitudes().begin(), strokes.amplitudes().end()};
}

// The overview layer a sketch without layers gets when its tape file holds `frames` frames and
// all of them come in.
std::vector<float> overviewOfAWholeTape(std::int64_t frames)
{
    ScreenFixture fx;
    const SorvRecording sketch = savedSawtoothSketch(fx, frames, false);
    RecordingScreenController& screen = fx.open(sketch);
    EXPECT_TRUE(fx.waitForEngine());
    readOnAWorker(fx)();
    const auto& layers = screen.session().sketch().layerSnapshots;
    EXPECT_EQ(layers.size(), 1u);
    return layers.empty() ? std::vector<float>{} : amplitudesOf(layers.front().strokes);
}

} // namespace

// A tape that comes in shorter than its file said is the tape the sketch keeps, and says so; a
// sketch without layers gets the overview of the frames that came, as if its file had held just
// those, not the one begun for the whole file.
TEST(TapeArrival, AFileThatEndsBeforeItsLengthSaysSo)
{
    constexpr std::int64_t cutTo = 1000;
    struct Case {
        const char* name;
        bool withLayers;
        // The fault, given the call's number (1 for the first piece) and the tape file's path.
        std::function<FileResult<std::int64_t>(int call, const QString& path, TapeReader&, float*, std::int64_t)> read;
        std::int64_t arrives;
    };
    const auto readerEndsAtTheSecondPiece = [](int call, const QString&, TapeReader& reader, float* into,
                                               std::int64_t frames) -> FileResult<std::int64_t> {
        if (call == 2)
            return std::int64_t{0}; // the file shrank under the reader
        return reader.readNext(into, frames);
    };
    const std::vector<Case> cases = {
        {"the reader ends early, a sketch with takes", true, readerEndsAtTheSecondPiece, kPiece},
        {"the reader ends early, a sketch without takes", false, readerEndsAtTheSecondPiece, kPiece},
        {"the file is cut after its size was taken, a sketch without takes", false,
         [](int call, const QString& path, TapeReader& reader, float* into, std::int64_t frames) {
             if (call == 1) {
                 EXPECT_TRUE(QFile::resize(path, cutTo * 8));
             }
             return reader.readNext(into, frames);
         },
         cutTo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenFixture fx;
        const SorvRecording sketch = savedSawtoothSketch(fx, kFrames, c.withLayers);
        const QString path = fx.store->tapePath(sketch.id);
        int calls = 0;
        fx.readTapePiece = [&](TapeReader& reader, float* into, std::int64_t frames) {
            return c.read(++calls, path, reader, into, frames);
        };
        RecordingScreenController& screen = fx.open(sketch);
        ASSERT_TRUE(fx.waitForEngine());
        readOnAWorker(fx)();
        ASSERT_TRUE(screen.session().tape());
        EXPECT_EQ(screen.session().tape()->writeEnd(), c.arrives);
        EXPECT_EQ(fx.count("loadTape.short"), 1);
        const SorvRecording& opened = screen.session().sketch();
        EXPECT_EQ(opened.lengthSamples, c.arrives);
        if (c.withLayers) {
            EXPECT_EQ(opened.layerSnapshots, sketch.layerSnapshots);
            continue;
        }
        ASSERT_EQ(opened.layerSnapshots.size(), 1u);
        EXPECT_EQ(opened.layerSnapshots.front().lengthSamples, c.arrives);
        EXPECT_EQ(amplitudesOf(opened.layerSnapshots.front().strokes), overviewOfAWholeTape(c.arrives));
    }
}
