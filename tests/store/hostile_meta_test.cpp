// Sketches whose "meta.json" something else spoiled, beside a tape that is whole: each is listed,
// the field that can't be read is repaired (from the tape, the newest take, or its default) and
// logged once, the repair is on disk so the next launch finds nothing to repair, and a field
// this version doesn't read survives every write.
#include "store/sketches/sorv_store.h"

#include "store/model/tape_writer.h"
#include "store/sketches/sketch_description.h"
#include "store/sketches/suite_publisher.h"
#include "store/sketches/take_saver.h"
#include "store_test_support.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <functional>

using namespace sorv;
using namespace sorv::test;

namespace {

// The take and the tape both have this length, so a repair must arrive at 4800 whichever of the
// two it draws on.
constexpr std::int64_t kFrames = 4800;
// Written without spaces because the tests search the stored file for these exact bytes.
const QByteArray kOther = R"("zzOther":{"keep":1})";

// The description as another program might have left it, made from the one the store wrote.
using Spoil = std::function<QByteArray(const QByteArray& sound)>;

// `key` set to `raw`, a JSON text that may be no JSON at all ("NaN").
Spoil withValue(const char* key, QByteArray raw)
{
    // The value goes in as a quoted marker first and is swapped for the raw text after the dump,
    // since a parsed document can't hold something like NaN. The input must still be valid JSON,
    // so when two of these are chained, the inner one has to plant a valid value.
    return [key, raw](const QByteArray& sound) {
        Json json = Json::parse(sound.toStdString());
        json[key] = "@@hostile@@";
        return QByteArray::fromStdString(json.dump()).replace("\"@@hostile@@\"", raw);
    };
}

// nested(3) gives [[[]]]: valid JSON whose depth is the one thing wrong with it.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// The sound description with kOther as its first key.
QByteArray withOther(const QByteArray& sound)
{
    // mid(1) drops the opening brace, so {"id":1} becomes {"zzOther":{"keep":1},"id":1}. Standing
    // first, the field also survives the case that cuts off the end of the file.
    return "{" + kOther + "," + sound.mid(1);
}

// The sketch as it was saved, to compare repaired fields against, and the path of the description
// that the tests spoil.
struct Stored {
    SorvRecording sketch;
    QString meta;
};

// A sketch with one take over a whole tape of kFrames frames at 48000 Hz, stored and closed.
Stored storeSketch(StoreRig& rig)
{
    SorvRecording sketch = sketchWithTake(kFrames, 48000.0, false);
    sketch.name = QStringLiteral("Riff zz");
    auto store = rig.open();
    // Saved before the tape is written, because the tape goes into the sketch's folder and nothing
    // else here creates it.
    EXPECT_TRUE(store->save(sketch).ok());
    std::int64_t bytes = 0;
    EXPECT_TRUE(
        TapeWriter(*filledTape(kFrames, 0.25f)).writeRawAtomically(store->tapePath(sketch.id), kFrames, bytes, {}));
    // The store closes on return, and its publishing must be over before a test starts spoiling
    // the files.
    EXPECT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }, kPatienceMs));
    return {sketch, store->folder(sketch.id) + QStringLiteral("/meta.json")};
}

// Opens the store, its log captured, and lets its background work end.
std::unique_ptr<SorvStore> openLogged(StoreRig& rig, std::string& log)
{
    // The capture has to be ended before anything is asserted, or a failure message would land in
    // the log instead of the test output. So the result of the wait is kept and checked
    // afterwards.
    testing::internal::CaptureStdout();
    auto store = rig.open();
    const bool settled =
        waitUntil([&] { return store->publisher().inFlight() == 0 && store->peakReadsInFlight() == 0; }, kPatienceMs);
    log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(settled);
    return store;
}

} // namespace

// Each case spoils a stored description and launches twice. The first launch must list the sketch,
// log the repair, keep the unread field and rewrite the file; the second must find nothing left to
// repair.
TEST(HostileMetaJson, ASketchWithAWholeTapeIsListedRepairedOnceAndKeepsWhatItDoesNotRead)
{
    struct Case {
        const char* name;
        Spoil spoil;
        const char* event; // logged once, at the first launch only
        // Gets the sketch as loaded and as saved, so a case can check the repaired field and also
        // that its neighbours kept their values.
        std::function<void(const SorvRecording& read, const SorvRecording& sound)> repaired;
        bool othersKept = true;
    };
    // A field that can't be read is logged under its own key. A length of 100 reads well but
    // contradicts the tape, so it has an event of its own, "sketch.repair.length" and not
    // "sketch.repair.lengthSamples".
    const Case cases[] = {
        {"a rate beyond any double", withValue("sampleRate", "1e400"), "sketch.repair.sampleRate",
         [](const SorvRecording& r, const SorvRecording&) { EXPECT_EQ(r.sampleRate, 48000.0); }},
        {"a negative rate", withValue("sampleRate", "-48000"), "sketch.repair.sampleRate",
         [](const SorvRecording& r, const SorvRecording&) { EXPECT_EQ(r.sampleRate, 48000.0); }},
        {"a rate of the wrong type", withValue("sampleRate", R"("fast")"), "sketch.repair.sampleRate",
         [](const SorvRecording& r, const SorvRecording&) { EXPECT_EQ(r.sampleRate, 48000.0); }},
        {"NaN, which JSON has no room for", withValue("loopStart", "NaN"), "sketch.repair.loopStart",
         [](const SorvRecording& r, const SorvRecording& s) {
             // Just the start falls back to its default; the end beside it is readable and must
             // keep its value.
             EXPECT_EQ(r.loopStart, 0.0);
             EXPECT_EQ(r.loopEnd, s.loopEnd);
         }},
        {"a length beyond any integer", withValue("lengthSamples", "1e30"), "sketch.repair.lengthSamples",
         [](const SorvRecording& r, const SorvRecording&) { EXPECT_EQ(r.lengthSamples, kFrames); }},
        {"a length written as text", withValue("lengthSamples", R"("96000")"), "sketch.repair.lengthSamples",
         [](const SorvRecording& r, const SorvRecording&) { EXPECT_EQ(r.lengthSamples, kFrames); }},
        {"a length the tape doesn't have", withValue("lengthSamples", "100"), "sketch.repair.length",
         [](const SorvRecording& r, const SorvRecording&) { EXPECT_EQ(r.lengthSamples, kFrames); }},
        {"a space from a newer version", withValue("space", R"("wide")"), "sketch.repair.space",
         [](const SorvRecording& r, const SorvRecording&) { EXPECT_EQ(r.space, SorvSpace::dry); }},
        {"snapshots nested too deep", withValue("waveformSnapshots", nested(300)), "sketch.repair.waveformSnapshots",
         [](const SorvRecording& r, const SorvRecording& s) {
             // 300 levels cost the sketch this one field; the rest of the description must still
             // be read.
             EXPECT_TRUE(r.waveformSnapshots.empty());
             EXPECT_EQ(r.name, s.name);
         }},
        {"a take without its date", withValue("layerSnapshots", R"([{"startSample":0,"lengthSamples":1}])"),
         "sketch.repair.layerSnapshots",
         [](const SorvRecording& r, const SorvRecording&) {
             // The bad take claims a length of 1, which must not win: the list is dropped and the
             // length stays the tape's 4800.
             EXPECT_TRUE(r.layerSnapshots.empty());
             EXPECT_EQ(r.lengthSamples, kFrames);
         }},
        {"a malformed id", withValue("id", R"("not-a-uuid")"), "sketch.repair.id",
         [](const SorvRecording& r, const SorvRecording& s) { EXPECT_EQ(r.id, s.id); }},
        {"bytes that aren't UTF-8",
         [](const QByteArray& sound) { return QByteArray(sound).replace("Riff zz", "Riff \xff\xfe"); },
         "sketch.repair.utf8",
         [](const SorvRecording& r, const SorvRecording&) {
             // Latin-1, so the bytes can still be told: not U+FFFD.
             EXPECT_EQ(r.name, QString::fromUtf8("Riff \u00ff\u00fe"));
         }},
        {"a file cut short", [](const QByteArray& sound) { return sound.left(sound.indexOf("\"strokes\"")); },
         "sketch.repair.layerSnapshots",
         [](const SorvRecording& r, const SorvRecording& s) {
             // What stands before the cut is still read, so name, date and rate come from the file
             // itself and not from defaults.
             EXPECT_EQ(r.name, s.name);
             EXPECT_EQ(r.createdAt, s.createdAt);
             EXPECT_EQ(r.sampleRate, 48000.0);
             EXPECT_EQ(r.lengthSamples, kFrames);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreRig rig(false);
        const Stored stored = storeSketch(rig);
        const QByteArray hostile = c.spoil(withOther(readFile(stored.meta)));
        ASSERT_TRUE(writeFile(stored.meta, hostile));

        std::string log;
        {
            auto store = openLogged(rig, log);
            // Points into the store, so it is used just inside this scope, which closes the store
            // before the second launch.
            const SorvRecording* read = store->find(stored.sketch.id);
            ASSERT_TRUE(read) << "hidden from the library:\n" << log;
            EXPECT_NE(log.find(c.event), std::string::npos) << log;
            EXPECT_EQ(log.find("store.load.skip"), std::string::npos) << log;
            c.repaired(*read, stored.sketch);
            // Equality, not mere presence: neither the fields the store reads nor the spoiled one
            // may slip in among the others.
            EXPECT_EQ(read->otherFields, Json::parse(std::string("{") + kOther.constData() + "}"));
            const QByteArray written = readFile(stored.meta);
            EXPECT_NE(written, hostile) << "the repair was not stored";
            EXPECT_TRUE(written.contains(kOther)) << written.toStdString();
        }
        auto again = openLogged(rig, log);
        ASSERT_TRUE(again->find(stored.sketch.id));
        // The shared prefix covers each kind of repair, so a different one appearing at the second
        // launch fails too.
        EXPECT_EQ(log.find("sketch.repair"), std::string::npos) << "repaired again at the next launch:\n" << log;
    }
}

// With nothing usable in the file, the sketch must still be found under its old id and get its
// length from the tape. The junk is kept byte for byte under another name, and the description
// that replaces it must load without a repair.
TEST(HostileMetaJson, ADescriptionWithNothingToReadIsListedAsDamagedAndKeptAside)
{
    // The last one too large to read at all: a field of 16 MiB that another program added.
    const QByteArray cases[] = {"",
                                QByteArray("\x00\x01garbage", 9),
                                "[1,2,3]",
                                "null",
                                "{not json",
                                "{\"name\":NaN}",
                                "{\"name\":\"big\",\"zzHuge\":\"" + QByteArray(kMaxJsonFileBytes, 'x') + "\"}"};
    for (const QByteArray& junk : cases) {
        // Cut to 64 bytes because the last case is larger than 16 MiB and would otherwise be
        // printed whole with a failure.
        SCOPED_TRACE(junk.left(64).toStdString());
        StoreRig rig(false);
        const Stored stored = storeSketch(rig);
        ASSERT_TRUE(writeFile(stored.meta, junk));
        const QString folder = QFileInfo(stored.meta).path();

        std::string log;
        {
            auto store = openLogged(rig, log);
            const SorvRecording* read = store->find(stored.sketch.id);
            ASSERT_TRUE(read) << "hidden from the library:\n" << log;
            EXPECT_EQ(read->name, QStringLiteral("Damaged sketch"));
            EXPECT_EQ(read->lengthSamples, kFrames);
            EXPECT_NE(log.find("sketch.repair.damaged"), std::string::npos) << log;
            // Holds for the oversized case as well, so the file must be set aside whole even
            // though it is too large to be read as a description.
            EXPECT_EQ(readFile(folder + "/" + kDamagedDescriptionName), junk);
        }
        auto again = openLogged(rig, log);
        ASSERT_TRUE(again->find(stored.sketch.id));
        EXPECT_EQ(again->find(stored.sketch.id)->lengthSamples, kFrames);
        EXPECT_EQ(log.find("sketch.repair"), std::string::npos) << log;
    }
}

// A description can be written by a save, by writeDescription and by the take saver. Each is run
// in turn on the same sketch, so a field lost by one of them shows up right after it.
TEST(HostileMetaJson, EveryWriteKeepsTheFieldsThisVersionDoesNotRead)
{
    StoreRig rig(false);
    const Stored stored = storeSketch(rig);
    const QByteArray other = R"("zzOther":{"keep":1},"zzList":[1,"two",null])";
    // A take's own field too, after the take's known ones.
    const QByteArray takes = R"("layerSnapshots":[{)";
    const QByteArray takeOther = R"("zzTake":{"keep":2})";
    // Planted in front of the known fields but expected behind them after a write, which shows
    // that the file was written anew and not left as it was.
    QByteArray planted = "{" + other + "," + readFile(stored.meta).mid(1);
    // replace does nothing when the text isn't found, so without this check the take's own field
    // could be missing from the start.
    ASSERT_TRUE(planted.contains(takes));
    planted.replace(takes, takes + takeOther + ",");
    ASSERT_TRUE(writeFile(stored.meta, planted));
    auto store = rig.open();
    // Gives an empty string when both fields stand where expected, and otherwise the file's text,
    // so that a failed comparison prints what was written.
    const auto othersOnDisk = [&] {
        const QByteArray text = readFile(stored.meta);
        return text.endsWith("," + other + "}") && text.contains("," + takeOther + "}") ? QString()
                                                                                          : QString::fromUtf8(text);
    };

    SorvRecording renamed = *store->find(stored.sketch.id);
    // A zero character inside the name: code that went through C strings would stop after the "a".
    renamed.name = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    ASSERT_TRUE(store->save(renamed).ok());
    EXPECT_EQ(othersOnDisk(), QString()) << "after a save";

    ASSERT_TRUE(store->writeDescription(*store->find(stored.sketch.id)).ok());
    EXPECT_EQ(othersOnDisk(), QString()) << "after a description";

    // The third way to write: a second take doubles the length to 9600 frames, with a new tape to
    // match.
    SorvRecording take = *store->find(stored.sketch.id);
    take.layerSnapshots.push_back(take.layerSnapshots.front());
    take.lengthSamples = 2 * kFrames;
    store->takeSaver().save(filledTape(2 * kFrames, 0.5f), take);
    // Takes are saved in the background, so the length and the file can be checked only after this
    // wait.
    ASSERT_TRUE(store->takeSaver().waitForSaves(kPatienceMs));
    EXPECT_EQ(store->find(stored.sketch.id)->lengthSamples, 2 * kFrames);
    EXPECT_EQ(othersOnDisk(), QString()) << "after a take";
}

// These values can't be held as parsed JSON, so the store has to carry their text. The repair of
// "space" forces a rewrite at the first launch, a rename forces another, and a second launch reads
// the result.
TEST(HostileMetaJson, AnUnknownValueThatIsNoJsonKeepsItsTextThroughARepair)
{
    const QByteArray values[] = {nested(257), "1e999", "NaN", "[1, NaN, {\"a\": [2]}]"};
    for (const QByteArray& raw : values) {
        SCOPED_TRACE(raw.left(64).toStdString());
        StoreRig rig(false);
        const Stored stored = storeSketch(rig);
        // A space from a newer version: the launch repairs it and stores the repair.
        const QByteArray hostile = withValue("zzRaw", raw)(withValue("space", R"("wide")")(readFile(stored.meta)));
        ASSERT_TRUE(writeFile(stored.meta, hostile));
        // The exact text, spaces included, as the last field before the closing brace. Parsing
        // "[1, NaN, ...]" and writing it out again would not give these bytes back.
        const QByteArray kept = "\"zzRaw\":" + raw + "}";

        std::string log;
        {
            auto store = openLogged(rig, log);
            ASSERT_TRUE(store->find(stored.sketch.id)) << log;
            EXPECT_NE(log.find("sketch.repair.space"), std::string::npos) << log;
            // A field the store doesn't read is carried along and doesn't count as a repair, even
            // when its value is no JSON.
            EXPECT_EQ(log.find("sketch.repair.unknown"), std::string::npos) << log;
            const QByteArray written = readFile(stored.meta);
            EXPECT_TRUE(written.contains(R"("space":"dry")")) << "the repair was not stored";
            EXPECT_TRUE(written.endsWith(kept)) << written.right(200).toStdString();

            // Starts from a copy of the loaded sketch, so the raw text must also get through an
            // ordinary save and not just the repair at load.
            SorvRecording renamed = *store->find(stored.sketch.id);
            renamed.name = QStringLiteral("Renamed");
            ASSERT_TRUE(store->save(renamed).ok());
            EXPECT_TRUE(readFile(stored.meta).endsWith(kept)) << "lost by a later save";
        }
        auto again = openLogged(rig, log);
        ASSERT_TRUE(again->find(stored.sketch.id));
        EXPECT_EQ(again->find(stored.sketch.id)->name, QStringLiteral("Renamed"));
        EXPECT_EQ(log.find("sketch.repair"), std::string::npos) << "repaired again at the next launch:\n" << log;
        EXPECT_TRUE(readFile(stored.meta).endsWith(kept));
    }
}

// A description that outgrew the limit could not be read at the next launch. So the write must be
// refused, the file left alone and the sketch listed with its repairs in memory.
TEST(HostileMetaJson, NoDescriptionIsWrittenTooLargeToReadBack)
{
    // Each is read (under the limit) and repaired, but written again it would pass the limit:
    // Latin-1 doubles bytes that aren't UTF-8, and every "/" comes back as "\/".
    const qsizetype nine = 9 * 1024 * 1024;
    struct Case {
        const char* name;
        Spoil spoil;
    };
    // Both names are 9,437,184 bytes long. Two bytes for each make 18,874,368, past the limit of
    // 16 MiB or 16,777,216.
    const Case cases[] = {
        {"a name of bytes that aren't UTF-8",
         [&](const QByteArray& sound) { return QByteArray(sound).replace("Riff zz", QByteArray(nine, '\xff')); }},
        {"a name of slashes and a space from a newer version",
         [&](const QByteArray& sound) {
             return withValue("space", R"("wide")")(QByteArray(sound).replace("Riff zz", QByteArray(nine, '/')));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreRig rig(false);
        const Stored stored = storeSketch(rig);
        const QByteArray hostile = c.spoil(readFile(stored.meta));
        ASSERT_TRUE(writeFile(stored.meta, hostile));
        // The file stays as it was, so the second launch meets the same text and must repair it in
        // memory and refuse the write once more.
        for (int launch = 1; launch <= 2; ++launch) {
            SCOPED_TRACE(launch);
            std::string log;
            auto store = openLogged(rig, log);
            const SorvRecording* read = store->find(stored.sketch.id);
            ASSERT_TRUE(read) << "hidden from the library";
            EXPECT_EQ(read->lengthSamples, kFrames);
            // One character for each byte of the name, so nothing was cut off to make the
            // description fit.
            EXPECT_EQ(read->name.size(), nine);
            // The log is cut to 2000 characters so that a failure can't flood the output.
            EXPECT_NE(log.find("store.meta.refused"), std::string::npos) << log.substr(0, 2000);
            EXPECT_EQ(readFile(stored.meta), hostile) << "the readable description was replaced";
            EXPECT_EQ(log.find("store.load.skip"), std::string::npos);
        }
    }
}
