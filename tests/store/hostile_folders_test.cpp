// The store's folder on disk as something else may have left it: links to outside folders,
// descriptions that share an id or lack one.
#include "store/sketches/sorv_store.h"

#include "audio_fixtures.h"
#include "store/model/tape_writer.h"
#include "store/sketches/suite_publisher.h"
#include "store_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <set>

#include <sndfile.h>
#include <sys/stat.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Fixed ids, so that a test can name a folder by one and plant the same or the other in a
// description. kY only ever names a second folder, whose sketch is then expected to take kY as its
// id.
const QUuid kX = QUuid::fromString(QStringLiteral("2B2B2B2B-2B2B-4B2B-8B2B-2B2B2B2B2B2B"));
const QUuid kY = QUuid::fromString(QStringLiteral("3C3C3C3C-3C3C-4C3C-8C3C-3C3C3C3C3C3C"));

// Carries no length, rate or layers, so a load has to cope without them. The bytes depend on the
// id alone, so comparing a file with a fresh call shows whether it was rewritten.
QByteArray metaWithId(const QUuid& id)
{
    return R"({"id":")" + uuidText(id).toLatin1() + R"(","createdAt":200,"name":"n"})";
}

// Bare names, sorted, so the result compares directly with an expected QStringList. The filter
// asks for neither files nor hidden entries, so neither shows up in the comparison.
QStringList foldersOf(const QString& root)
{
    return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// The folder outside holds a valid description whose id matches the link's name, which leaves the
// link itself as the reason to refuse it. Loading, saving, clearing the tape and deleting are each
// tried against it, and the files outside show whether one of them went through the link.
TEST(HostileStoreFolders, LinkedSketchFolderIsNeitherListedNorTouched)
{
    StoreRig rig;
    TempDir outside;
    writeFile(outside.file("meta.json"), metaWithId(kX));
    writeFile(outside.file("canary"), "alive");
    QDir().mkpath(rig.root());
    ASSERT_TRUE(QFile::link(outside.path(), rig.root() + "/" + uuidText(kX)));

    auto store = rig.open();
    EXPECT_EQ(store->find(kX), nullptr);
    SorvRecording sketch = sketchWithTake(100);
    // The load listed no kX, so the id is set by hand to aim the save, the clearing and the
    // deletion at the linked folder.
    sketch.id = kX;
    EXPECT_FALSE(store->save(sketch).ok());
    store->clearTape(sketch);
    store->deleteRecording(sketch);
    // A deletion that followed the link would take the canary, and a save that did would change
    // meta.json.
    EXPECT_EQ(readFile(outside.file("canary")), QByteArray("alive"));
    EXPECT_EQ(readFile(outside.file("meta.json")), metaWithId(kX));
}

// Both folders claim kX, but one of them is named by it. The first load must give the other sketch
// an id of its own, the second load must find that id again, and a deletion must then hit one
// folder and spare its neighbour. Each layout runs twice because mixing up the two could show in
// one direction only.
TEST(HostileStoreFolders, DuplicateIdsGetOwnIdsAndDeleteRemovesExactlyTheChosenFolder)
{
    struct Case {
        const char* name;
        QString otherFolder; // beside the folder named by kX, whose description also says kX
        // True when the folder's name is itself a UUID, which must then become the sketch's id.
        // Otherwise the test asks just for an id that is not null and differs from kX.
        bool otherGetsFolderID;
    };
    const std::vector<Case> cases = {
        {"folder not named by a UUID", QStringLiteral("copy of sketch"), false},
        {"folder named by another UUID", uuidText(kY), true},
    };
    for (const Case& c : cases) {
        for (const bool deleteOriginal : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (deleteOriginal ? ", deleting the original" : ", deleting the copy"));
            StoreRig rig;
            const QString original = rig.root() + "/" + uuidText(kX);
            const QString other = rig.root() + "/" + c.otherFolder;
            for (const QString& folder : {original, other}) {
                QDir().mkpath(folder);
                // The same description goes into both folders, so the folder name is all that
                // tells the original from the copy.
                writeFile(folder + "/meta.json", metaWithId(kX));
                writeFile(folder + "/canary", folder.toUtf8());
            }
            // Declared outside the inner scope because it must outlive the first store: that store
            // closes before the second opens, and the second is searched for this id.
            QUuid otherID;
            {
                auto store = rig.open();
                ASSERT_EQ(store->recordings().size(), 2u);
                ASSERT_NE(store->find(kX), nullptr);
                // With two sketches listed and kX among them, this leaves the id of the other one.
                // Had both kept kX, otherID would stay null and the assertion after the loop would
                // fail.
                for (const SorvRecording& r : store->recordings())
                    if (r.id != kX)
                        otherID = r.id;
                ASSERT_FALSE(otherID.isNull());
                if (c.otherGetsFolderID) {
                    EXPECT_EQ(otherID, kY);
                }
                // The folder keeps its name even when that is no UUID. For "copy of sketch" the
                // path can't be built from the id, so the store has to remember which folder an id
                // came from.
                EXPECT_EQ(store->folder(otherID), other);
            }
            // The new id was written back: a second load finds the same two.
            auto store = rig.open();
            ASSERT_EQ(store->recordings().size(), 2u);
            ASSERT_NE(store->find(otherID), nullptr);
            store->deleteRecording(*store->find(deleteOriginal ? kX : otherID));
            // The survivor is the folder that was not chosen: deleting kX leaves "copy of sketch"
            // or the folder named by kY, deleting the other leaves the one named by kX.
            EXPECT_EQ(foldersOf(rig.root()), QStringList{QFileInfo(deleteOriginal ? other : original).fileName()});
            EXPECT_EQ(store->recordings().size(), 1u);
        }
    }
}

// Each launch adds the id, the shown name and the render's path to a set. A value made up afresh
// at each launch would add a second element, so a size of 1 after three launches means it was
// stored or comes out the same each time.
TEST(HostileStoreFolders, MissingIdAndDateAreMadeUpOnceAndKept)
{
    struct Case {
        const char* name;
        QString folder;
        QByteArray meta;
    };
    const std::vector<Case> cases = {
        {"no id, folder not named by a UUID", QStringLiteral("old sketch"), R"({"createdAt":200})"},
        {"no id and no date", QStringLiteral("old sketch"), "{}"},
        {"no date", uuidText(kX), R"({"id":")" + uuidText(kX).toLatin1() + R"("})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreRig rig;
        QDir().mkpath(rig.root() + "/" + c.folder);
        writeFile(rig.root() + "/" + c.folder + "/meta.json", c.meta);
        std::set<QString> ids, names, wavs;
        for (int launch = 0; launch < 3; ++launch) {
            auto store = rig.open();
            // Publishing runs on after open returns. Waiting for it keeps it from overlapping the
            // checks and the next launch on the same folder.
            ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
            ASSERT_EQ(store->recordings().size(), 1u);
            // Refers into this launch's store, which goes away at the end of the loop body, so
            // what must be compared across launches is copied into the sets.
            const SorvRecording& sketch = store->recordings().front();
            ids.insert(uuidText(sketch.id));
            names.insert(sketch.displayName());
            wavs.insert(store->wavPath(sketch));
        }
        EXPECT_EQ(ids.size(), 1u);
        EXPECT_EQ(names.size(), 1u);
        EXPECT_EQ(wavs.size(), 1u);
        // A made-up id must not rename the folder: "old sketch" keeps its name although its sketch
        // now has a UUID.
        EXPECT_EQ(foldersOf(rig.root()), QStringList{c.folder});
    }
}

// An older description lists its layers as separate files. Loading mixes them into one tape and
// may remove a layer's file only when the mix holds its audio, so of the four layers here just
// good.wav may go.
TEST(HostileStoreFolders, LegacyMigrationKeepsEveryLayerFileTheTapeDoesNotHold)
{
    StoreRig rig;
    const QString folder = rig.root() + "/" + uuidText(kX);
    QDir().mkpath(folder);
    // The id's last digit comes from n, so n must stay a single digit for the UUID to be well
    // formed. Each layer claims 4410 samples at 44100 Hz, a tenth of a second.
    auto layer = [](int n, const char* file, long long start) {
        return QStringLiteral(R"({"id":"A1A1A1A1-0000-4000-8000-00000000000%1","filename":"%2","startSample":%3,)"
                              R"("durationSamples":4410,"sampleRate":44100,"name":"l","createdAt":10})")
            .arg(n)
            .arg(QString::fromLatin1(file))
            .arg(start);
    };
    // One layer the mix holds; one unreadable; one starting past the longest mix; one named
    // like the sketch's description.
    const QString layers = layer(1, "good.wav", 0) + "," + layer(2, "broken.wav", 0) + "," +
        layer(3, "late.wav", 44100LL * 3601) + "," + layer(4, "meta.json", 0);
    // The third layer starts at 44100 × 3601 = 158,804,100 samples, one second past an hour. The
    // fourth names this very file, so a migration that removed each listed layer file would delete
    // the sketch's own description.
    writeFile(folder + "/meta.json",
              (R"({"id":")" + uuidText(kX) +
               R"(","name":"legacy","createdAt":200,)"
               R"("sampleRate":44100,"channels":1,"layers":[)" +
               layers + "]}")
                  .toUtf8());
    // Just these two get real audio, a constant 0.5 over 4410 frames. late.wav is sound as well,
    // so its start is the one reason to leave it out of the mix.
    for (const char* name : {"good.wav", "late.wav"})
        ASSERT_TRUE(writeSound(folder + "/" + name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4410,
                               [](long long, int) { return 0.5f; }));
    writeFile(folder + "/broken.wav", "RIFF and nothing else");

    auto store = rig.open();
    const SorvRecording* sketch = store->find(kX);
    ASSERT_NE(sketch, nullptr);
    EXPECT_TRUE(sketch->layers.empty());
    // The length of good.wav alone. Had late.wav counted too, it would be 158,804,100 + 4410 =
    // 158,808,510.
    EXPECT_EQ(sketch->lengthSamples, 4410);
    EXPECT_FALSE(QFileInfo::exists(folder + "/good.wav"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/broken.wav"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/late.wav"));
    ASSERT_TRUE(QFileInfo::exists(folder + "/meta.json"));
    // A second load shows that the migrated form reached the disk and doesn't depend on the first
    // store's memory.
    auto reopened = rig.open();
    ASSERT_NE(reopened->find(kX), nullptr);
    EXPECT_EQ(reopened->find(kX)->lengthSamples, 4410);
}

// Publishing brings a sketch's render into the family's audio folder, making the render from the
// tape if there is none. The first round gives it a render without an end, the second a tape far
// longer than the sketch; the sketch's 4800 frames must bound both.
TEST(HostileStoreFolders, PublishingCopiesAndRendersOnlyWhatTheSketchLengthAllows)
{
    StoreRig rig;
    auto store = rig.open();
    SorvRecording sketch = sketchWithTake(4800, 48000.0, false);
    sketch.channels = 2;
    ASSERT_TRUE(store->save(sketch).ok());
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
    const QString staged = rig.group.path() + "/audio/" + uuidText(sketch.id) + ".wav";

    // A render that is a link to an endless device is not copied.
    QFile::remove(staged);
    // Silence exactly as long as the sketch, 4800 frames of 8 bytes or 38,400 bytes, so the tape
    // is in order and the render is the one odd file.
    writeFile(store->tapePath(sketch.id), QByteArray(4800 * 8, '\0'));
    QFile::remove(store->wavPath(sketch));
    // Reading /dev/zero never reaches an end, so a copy that ran until end of file would fill the
    // disk.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), store->wavPath(sketch)));
    ASSERT_TRUE(store->save(sketch).ok());
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
    EXPECT_FALSE(QFileInfo::exists(staged));
    // A copy that was begun and given up must not leave its temporary file. Those names start with
    // a dot, so QDir::Hidden is needed to see them.
    EXPECT_TRUE(QDir(rig.group.path() + "/audio").entryList({".*.part"}, QDir::Hidden | QDir::Files).isEmpty());

    // A sparse tape far past the sketch's length is rendered only as far as the length.
    QFile::remove(store->wavPath(sketch));
    {
        QFile tape(store->tapePath(sketch.id));
        ASSERT_TRUE(tape.open(QIODevice::ReadWrite));
        // 3200 MiB is 3,355,443,200 bytes, or 419,430,400 frames against the sketch's 4800. The
        // size doesn't fit 32 signed bits, hence the 64-bit shift.
        ASSERT_TRUE(tape.resize(std::int64_t{3200} << 20));
    }
    ASSERT_TRUE(store->save(sketch).ok());
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
    // A 44-byte WAV header plus 4800 frames of two 16-bit channels: 19,244 bytes, for the render
    // and for the copy made from it.
    EXPECT_EQ(QFileInfo(store->wavPath(sketch)).size(), 44 + 4800 * 4);
    EXPECT_EQ(QFileInfo(staged).size(), 44 + 4800 * 4);
}

// One file of a published sketch is swapped for a link to a lookalike outside, then the sketch is
// published again. Nothing may reach the registry or the audio folder, and the lookalike must stay
// as it was.
TEST(HostileStoreFolders, FilesOfASketchThatLinkOutsideAreNeitherReadNorPublished)
{
    struct Case {
        const char* what;
        QString (*file)(const SorvStore&, const SorvRecording&);
    };
    const Case cases[] = {
        {"the render", [](const SorvStore& store, const SorvRecording& s) { return store.wavPath(s); }},
        {"the tape", [](const SorvStore& store, const SorvRecording& s) { return store.tapePath(s.id); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreRig rig;
        TempDir outside;
        auto store = rig.open();
        SorvRecording sketch = sketchWithTake(4800, 48000.0, false);
        sketch.channels = 2;
        std::int64_t bytes = 0;
        QDir().mkpath(store->folder(sketch.id));
        ASSERT_TRUE(
            TapeWriter(*filledTape(4800, 0.25f)).writeRawAtomically(store->tapePath(sketch.id), 4800, bytes, {}).ok());
        // This first publishing also writes the render, which the "render" case reads below to
        // build its lookalike.
        ASSERT_TRUE(store->save(sketch).ok());
        ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
        // Someone else's file of the same shape, linked in its place; no render, no family copy.
        const QString linked = c.file(*store, sketch);
        QByteArray theirs = readFile(linked);
        // The size and everything but the last 64 bytes stay the same, so neither the header nor
        // the length gives a reason to refuse the file: the link has to.
        theirs.replace(theirs.size() - 64, 64, QByteArray(64, 'S'));
        writeFile(outside.file("theirs"), theirs);
        QFile::remove(linked);
        ASSERT_TRUE(QFile::link(outside.file("theirs"), linked));
        // In the tape case the old render would still be there, and publishing could copy it
        // without opening the tape at all.
        if (linked != store->wavPath(sketch))
            QFile::remove(store->wavPath(sketch));
        // The first publishing left a copy and may have left an entry. Both are cleared, and the
        // empty registry saved, so that whatever the checks find comes from the second publishing.
        QDir(rig.group.file("audio")).removeRecursively();
        rig.suite->setEntries({});
        rig.suite->saveRegistry();

        store->publisher().publish(sketch);
        ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
        // Read again from disk, so the check covers what publishing stored and not just what is in
        // memory.
        rig.suite->reloadRegistry();
        EXPECT_TRUE(rig.suite->entries().empty());
        EXPECT_TRUE(QDir(rig.group.file("audio")).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_EQ(readFile(outside.file("theirs")), theirs);
    }
}

// Two folders have names that don't decode as UTF-8. The one with a description must be renamed
// and listed, the one without must be left alone.
TEST(HostileStoreFolders, FolderWhoseNameIsNotUtf8IsRenamedAndListed)
{
    StoreRig rig;
    QDir().mkpath(rig.root());
    // "café" in Latin-1, as a folder copied from an older system may be named.
    const QByteArray latin1 = QFile::encodeName(rig.root()) + "/caf\xe9";
    ASSERT_EQ(::mkdir(latin1.constData(), 0755), 0);
    {
        // Through the bytes: no QString path reaches this folder.
        std::FILE* meta = std::fopen((latin1 + "/meta.json").constData(), "wb");
        ASSERT_NE(meta, nullptr);
        const QByteArray text = metaWithId(kX);
        ASSERT_EQ(std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), meta),
                  static_cast<std::size_t>(text.size()));
        std::fclose(meta);
    }
    // A folder of that kind without a description is not ours to rename.
    const QByteArray stranger = QFile::encodeName(rig.root()) + "/\xff\xfe";
    ASSERT_EQ(::mkdir(stranger.constData(), 0755), 0);

    // The first launch does the renaming; the second must find the same single sketch under its
    // new name.
    for (int launch = 0; launch < 2; ++launch) {
        auto store = rig.open();
        ASSERT_NE(store->find(kX), nullptr);
        EXPECT_EQ(store->recordings().size(), 1u);
    }
    // The keyword struct is needed because the function stat hides the type of the same name.
    struct stat info {};
    EXPECT_NE(::stat(latin1.constData(), &info), 0);
    EXPECT_EQ(::stat(stranger.constData(), &info), 0);
    ::rmdir(stranger.constData());
}

// The load must keep the description's 4800 frames instead of taking over a length that no tape
// can have.
TEST(HostileStoreFolders, TapeLongerThanAnyTapeIsNotAdoptedAtLoad)
{
    StoreRig rig;
    SorvRecording sketch = sketchWithTake(4800, 48000.0, false);
    sketch.channels = 2;
    {
        auto store = rig.open();
        ASSERT_TRUE(store->save(sketch).ok());
        ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
        QFile::remove(store->wavPath(sketch));
        // Sparse: costs no disk, claims more frames than a tape can hold.
        QFile tape(store->tapePath(sketch.id));
        ASSERT_TRUE(tape.open(QIODevice::ReadWrite));
        // One frame over the limit, at 8 bytes a frame, so the check sits right at the boundary.
        ASSERT_TRUE(tape.resize((SorvTape::kMaxCapacityFrames + 1) * 8));
    }
    auto store = rig.open();
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
    ASSERT_NE(store->find(sketch.id), nullptr);
    EXPECT_EQ(store->find(sketch.id)->lengthSamples, 4800);
    // The size of a missing file reads as 0, so this allows for no render at all as well as for
    // one cut to the sketch's length.
    EXPECT_LE(QFileInfo(store->wavPath(sketch)).size(), 44 + 4800 * 4);
}

// File size and description agree on 8,388,608 frames, but just the first 4096 were ever written.
// The render, the length taken over at the next load and the published copy must all stop at 4096.
TEST(HostileStoreFolders, ASparseTapeIsAdoptedOnlyAsFarAsItHoldsAudio)
{
    StoreRig rig;
    constexpr std::int64_t held = 4096; // whole blocks of audio: 32 KiB
    constexpr std::int64_t claimed = std::int64_t{8} << 20; // 64 MiB of tape, all hole past the audio
    SorvRecording sketch = sketchWithTake(claimed, 48000.0, false);
    // Without takes, no take's length is left to back the claimed one.
    sketch.layers.clear();
    sketch.layerSnapshots.clear();
    sketch.channels = 2;
    const QString staged = rig.group.path() + "/audio/" + uuidText(sketch.id) + ".wav";
    {
        auto store = rig.open();
        QDir().mkpath(store->folder(sketch.id));
        std::int64_t bytes = 0;
        ASSERT_TRUE(
            TapeWriter(*filledTape(held, 0.25f)).writeRawAtomically(store->tapePath(sketch.id), held, bytes, {}).ok());
        QFile tape(store->tapePath(sketch.id));
        ASSERT_TRUE(tape.open(QIODevice::ReadWrite));
        ASSERT_TRUE(tape.resize(claimed * 8));
        tape.close();
        ASSERT_TRUE(store->save(sketch).ok()); // its description claims the whole tape
        ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
        // 44 + 4096 × 4 = 16,428 bytes. Trusting the claimed length would give a render of more
        // than 32 MiB.
        EXPECT_EQ(QFileInfo(store->wavPath(sketch)).size(), 44 + held * 4);
    }
    auto store = rig.open();
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
    ASSERT_NE(store->find(sketch.id), nullptr);
    EXPECT_EQ(store->find(sketch.id)->lengthSamples, held);
    EXPECT_EQ(QFileInfo(store->wavPath(sketch)).size(), 44 + held * 4);
    // Publishes the sketch as the load corrected it, so the copy must come out as long as the
    // shortened render.
    store->publisher().publish(*store->find(sketch.id));
    ASSERT_TRUE(waitUntil([&] { return store->publisher().inFlight() == 0; }));
    EXPECT_EQ(QFileInfo(staged).size(), 44 + held * 4);
}
