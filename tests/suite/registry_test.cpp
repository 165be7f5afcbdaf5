/*
 * Runs PellimarShared against real temporary folders: a test puts a registry.json on disk or sets
 * entries in memory, saves, reloads or removes an app's tag, then checks file bytes, the in-memory
 * list and the audio files. Entries come from one builder, and a second PellimarShared on the same
 * folder often serves as an independent reader of what was saved. The constructor already reads
 * the registry and sweeps old temporaries, so whatever it should find must be on disk before it
 * runs.
 */
#include "suite/pellimar_shared.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

using namespace sorv;
using sorv::test::TempDir;
using sorv::test::readFile;
using sorv::test::writeFile;

namespace {

// Length, rate and waveform are the same for every entry, so a test varies only what it passes in.
// An empty wavName is replaced by a name made from the id, which means a test cannot get an empty
// file name through this function.
SuiteEntry entry(const char* id, const char* title, std::vector<QString> apps, double createdUnix, QString wavName = {})
{
    SuiteEntry e;
    e.id = QUuid::fromString(QString::fromLatin1(id));
    e.title = QString::fromUtf8(title);
    e.owner = QStringLiteral("sorv");
    e.apps = std::move(apps);
    e.createdAt = Date::fromUnixSeconds(createdUnix);
    // 12.5, 48000 and the three waveform steps are exact in binary, so their text form needs no
    // rounding digits.
    e.durationSec = 12.5;
    e.sampleRate = 48000.0;
    e.waveform = {0.0f, 0.5f, 1.0f};
    // QUuid prints lower-case hex, so toUpper is what turns kA into
    // 6F1C2A3B-0D4E-4F50-8A6B-7C8D9E0F1A2B.wav.
    e.wavName = wavName.isEmpty() ? e.id.toString(QUuid::WithoutBraces).toUpper() + ".wav" : wavName;
    return e;
}

constexpr const char* kA = "6F1C2A3B-0D4E-4F50-8A6B-7C8D9E0F1A2B";
constexpr const char* kB = "0A1B2C3D-4E5F-4061-8273-8495A6B7C8D9";

} // namespace

TEST(Registry, SavedFileMatchesTheFamilyFormat)
{
    TempDir dir;
    PellimarShared shared(dir.path());
    // 2025-03-01T09:30:00.75Z: the fraction is dropped; the older entry comes last.
    shared.setEntries({entry(kB, "old / slashed", {"vindle"}, 1740000000.0),
                       entry(kA, "Recording · Mar 1", {"sorv", "vindle"}, 1740821400.75)});
    // The list was handed over oldest first, 1740000000 before 1740821400.75, so the newest-first
    // order read back below has to come from sorting by createdAt.
    shared.saveRegistry();
    const QByteArray golden = readFile(test::fixturePath("suite/registry_golden.json"));
    // Stops here on an empty fixture, since the comparison below would otherwise pass for a
    // registry that is empty too.
    ASSERT_FALSE(golden.isEmpty());
    // Bytes are compared, not parsed values, so key order, spacing and escaping are all part of
    // the format.
    EXPECT_EQ(readFile(dir.file("registry.json")).toStdString(), golden.toStdString());
    // The in-memory list keeps the caller's order until the next reload.
    EXPECT_EQ(shared.entries()[0].id, QUuid::fromString(QString::fromLatin1(kB)));

    PellimarShared reread(dir.path());
    ASSERT_EQ(reread.entries().size(), 2u);
    EXPECT_EQ(reread.entries()[0].title, QString::fromUtf8("Recording · Mar 1"));
    // Exact equality holds because the .75 was lost on the way to disk and whole seconds fit a
    // double.
    EXPECT_EQ(reread.entries()[0].createdAt.unixSeconds(), 1740821400.0);
    EXPECT_EQ(reread.entries()[1].title, QStringLiteral("old / slashed"));
}

TEST(Registry, ReloadAcceptsOffsetsAndLowerCaseIdsAndKeepsOrderOfEqualDates)
{
    TempDir dir;
    // 10:30 at +01:00 is 09:30Z, so the two dates tie and only a sort that keeps the file order
    // leaves "first" in front. The first record also has a lower-case id, its keys in another
    // order and an unknown key, none of which may make the file unreadable.
    writeFile(dir.file("registry.json"), R"([
 {"wavName":"a.wav","id":"6f1c2a3b-0d4e-4f50-8a6b-7c8d9e0f1a2b","title":"first","owner":"vindle","apps":["vindle"],
  "createdAt":"2025-03-01T10:30:00+01:00","durationSec":1,"sampleRate":44100,"waveform":[],"extra":true},
 {"id":"0A1B2C3D-4E5F-4061-8273-8495A6B7C8D9","title":"second","owner":"vindle","apps":[],
  "createdAt":"2025-03-01T09:30:00Z","durationSec":1,"sampleRate":44100,"waveform":[0.5],"wavName":"b.wav"}
])");
    PellimarShared shared(dir.path());
    ASSERT_EQ(shared.entries().size(), 2u);
    EXPECT_EQ(shared.entries()[0].title, QStringLiteral("first"));
    EXPECT_EQ(shared.entries()[1].title, QStringLiteral("second"));
    EXPECT_EQ(shared.entries()[0].createdAt, shared.entries()[1].createdAt);
}

TEST(Registry, UndecodableFileIsNeverSavedOver)
{
    // One text that is not JSON, one record without a required field, and one whose createdAt has
    // a fraction of a second. A single bad record makes the whole file undecodable; it is not
    // skipped on its own.
    const std::vector<QByteArray> broken = {
        "not json",
        R"([{"id":"6F1C2A3B-0D4E-4F50-8A6B-7C8D9E0F1A2B","title":"t","owner":"o","apps":[],)"
        R"("createdAt":"2025-03-01T09:30:00Z","durationSec":1,"sampleRate":1,"wavName":"x.wav"}])", // no waveform
        R"([{"id":"6F1C2A3B-0D4E-4F50-8A6B-7C8D9E0F1A2B","title":"t","owner":"o","apps":[],)"
        R"("createdAt":"2025-03-01T09:30:00.5Z","durationSec":1,"sampleRate":1,"waveform":[],"wavName":"x.wav"}])",
    };
    for (const QByteArray& bytes : broken) {
        SCOPED_TRACE(bytes.toStdString());
        TempDir dir;
        writeFile(dir.file("registry.json"), bytes);
        PellimarShared shared(dir.path());
        EXPECT_TRUE(shared.entries().empty());
        EXPECT_TRUE(shared.registryUnreadable());

        // The entry is in memory and carries the tag removed below, so a save or removal that
        // trusted memory alone would overwrite the file or empty the list.
        shared.setEntries({entry(kA, "mine", {"sorv"}, 1740000000.0)});
        shared.saveRegistry();
        shared.removeApp(QUuid::fromString(QString::fromLatin1(kA)), QStringLiteral("sorv"));
        EXPECT_EQ(readFile(dir.file("registry.json")), bytes);
        // The in-memory list is unchanged by the failed reloads.
        EXPECT_EQ(shared.entries().size(), 1u);

        // Once a sibling repairs the file, saving works again.
        QFile::remove(dir.file("registry.json"));
        // A missing file is not an unreadable one: this reload clears the flag, and only then may
        // saving create the file again.
        shared.reloadRegistry();
        EXPECT_FALSE(shared.registryUnreadable());
        shared.saveRegistry();
        EXPECT_TRUE(QFileInfo::exists(dir.file("registry.json")));
    }
}

// Each row removes the tag "sorv" from the kA entry. With no tag left, the entry goes, and its
// audio goes too unless another entry names the same file. Two equal tags go in one call, and an
// entry that had no tags to begin with is dropped as well.
TEST(Registry, RemoveAppTable)
{
    struct Case {
        const char* name;
        std::vector<QString> apps;
        std::vector<QString> appsAfter; // empty: the entry is gone
        bool audioKept;
        // Defaults let a row leave out owner and file name when they do not matter to it.
        QString owner = QStringLiteral("sorv");
        QString wavName = {}; // empty: the name sorv stages under
    };
    const std::vector<Case> cases = {
        {"sibling keeps it", {"vindle", "sorv"}, {"vindle"}, true},
        {"duplicate tags", {"sorv", "sorv"}, {}, false},
        {"already empty", {}, {}, false},
        {"other tag only", {"vindle"}, {"vindle"}, true},
        // The last app to let go deletes the audio whoever wrote it, unless another entry names it.
        {"sibling's file", {"sorv"}, {}, false, QStringLiteral("vindle"), QStringLiteral("take-1.wav")},
        {"sibling owns the entry", {"sorv"}, {}, false, QStringLiteral("vindle")},
        {"foreign name under our owner", {"sorv"}, {}, false, QStringLiteral("sorv"), QStringLiteral("take-1.wav")},
        {"another entry names the file", {"sorv"}, {}, true, QStringLiteral("vindle"), QStringLiteral("shared.wav")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PellimarShared shared(dir.path());
        SuiteEntry first = entry(kA, "a", c.apps, 1740000000.0, c.wavName);
        first.owner = c.owner;
        // Only the shared.wav row gives both entries the same file; in the others the kB entry
        // falls back to the name made from its own id.
        const bool named = c.wavName == QStringLiteral("shared.wav");
        shared.setEntries({first, entry(kB, "b", {"sorv"}, 1730000000.0, named ? c.wavName : QString())});
        shared.saveRegistry();
        // A copy, because the removal changes the list and the path is still needed afterwards to
        // look for the audio.
        const SuiteEntry a = shared.entries()[0];
        ASSERT_TRUE(writeFile(*shared.audioPath(a), "RIFF"));

        QSignalSpy changed(&shared, &PellimarShared::entriesChanged);
        shared.removeApp(a.id, QStringLiteral("sorv"));
        // At least one signal is expected even for the row whose tags stay as they were; the exact
        // number is left open.
        EXPECT_GE(changed.count(), 1);
        PellimarShared reread(dir.path());
        if (c.appsAfter.empty()) {
            ASSERT_EQ(reread.entries().size(), 1u);
            // The kB entry carries "sorv" too and must survive, as a removal touches only the id
            // it is given.
            EXPECT_EQ(reread.entries()[0].id, QUuid::fromString(QString::fromLatin1(kB)));
        } else {
            ASSERT_EQ(reread.entries().size(), 2u);
            EXPECT_EQ(reread.entries()[0].apps, c.appsAfter);
        }
        EXPECT_EQ(QFileInfo::exists(*shared.audioPath(a)), c.audioKept);
    }
}

TEST(Registry, RemoveAppOfUnknownIdWritesNothing)
{
    TempDir dir;
    writeFile(dir.file("registry.json"), "[]");
    PellimarShared shared(dir.path());
    shared.removeApp(QUuid::createUuid(), QStringLiteral("sorv"));
    // Comparing bytes also catches a rewrite that holds the same empty list in a different layout.
    EXPECT_EQ(readFile(dir.file("registry.json")), QByteArray("[]"));
}

TEST(Registry, HostileWavNameTouchesNothingOutsideAudio)
{
    TempDir dir;
    // The container sits one level down so that both climbing names hit a real file: from
    // group/audio, "../x" is group/x and "../../x" is the x beside group.
    const QString container = dir.file("group");
    QDir().mkpath(container);
    writeFile(container + "/x", "precious");
    writeFile(dir.file("x"), "precious too");
    for (const char* wavName : {"../x", "../../x", "..", "."}) {
        SCOPED_TRACE(wavName);
        PellimarShared shared(container);
        SuiteEntry hostile = entry(kA, "hostile", {"sorv"}, 1740000000.0, QString::fromLatin1(wavName));
        EXPECT_FALSE(shared.audioPath(hostile).has_value());
        shared.setEntries({hostile});
        shared.saveRegistry();
        // The entry has no usable audio path, yet it must still leave the registry; only the file
        // deletion is skipped.
        shared.removeApp(hostile.id, QStringLiteral("sorv"));
        EXPECT_TRUE(shared.entries().empty());
        EXPECT_EQ(readFile(container + "/x"), QByteArray("precious"));
        EXPECT_EQ(readFile(dir.file("x")), QByteArray("precious too"));
        EXPECT_TRUE(QFileInfo(container + "/audio").isDir());
    }
}

TEST(Registry, AFolderUnderAnEntrysAudioNameIsLeftAlone)
{
    TempDir dir;
    PellimarShared shared(dir.path());
    const SuiteEntry e = entry(kA, "a", {"sorv"}, 1740000000.0, QStringLiteral("kept"));
    shared.setEntries({e});
    shared.saveRegistry();
    // A folder now stands where the audio file would be. The removal must drop the entry without
    // deleting that folder or its contents.
    ASSERT_TRUE(QDir().mkpath(*shared.audioPath(e)));
    ASSERT_TRUE(writeFile(*shared.audioPath(e) + "/inside.wav", "RIFF"));
    shared.removeApp(e.id, QStringLiteral("sorv"));
    EXPECT_TRUE(shared.entries().empty());
    EXPECT_EQ(readFile(*shared.audioPath(e) + "/inside.wav"), QByteArray("RIFF"));
}

TEST(Registry, WithoutContainerNothingHappens)
{
    PellimarShared shared(std::nullopt);
    EXPECT_FALSE(shared.audioPath(entry(kA, "a", {"sorv"}, 1.0)).has_value());
    // Without a container, saving and reloading do nothing, so the entry set here must outlast the
    // reload.
    shared.setEntries({entry(kA, "a", {"sorv"}, 1.0)});
    shared.saveRegistry();
    shared.reloadRegistry();
    EXPECT_EQ(shared.entries().size(), 1u);
}

TEST(Registry, NonFiniteNumberWritesNothing)
{
    TempDir dir;
    PellimarShared shared(dir.path());
    SuiteEntry bad = entry(kA, "a", {"sorv"}, 1.0);
    // JSON has no way to write infinity, so one such number stops the whole save and no file
    // appears.
    bad.durationSec = std::numeric_limits<double>::infinity();
    shared.setEntries({bad});
    shared.saveRegistry();
    EXPECT_FALSE(QFileInfo::exists(dir.file("registry.json")));
}

TEST(Registry, LinkedAudioFolderIsNeverWrittenOrEmptied)
{
    TempDir dir;
    TempDir outside;
    const QString container = dir.file("group");
    QDir().mkpath(container);
    // The canary is named from the id that the entry's own default file name is built from, so
    // following the link would lead to it.
    writeFile(outside.file(uuidText(QUuid::fromString(QString::fromLatin1(kA))) + ".wav"), "canary");
    ASSERT_TRUE(QFile::link(outside.path(), container + "/audio"));
    PellimarShared shared(container);
    const SuiteEntry ours = entry(kA, "a", {"sorv"}, 1740000000.0);
    EXPECT_FALSE(shared.audioFolder().has_value());
    EXPECT_FALSE(shared.audioPath(ours).has_value());
    shared.setEntries({ours});
    shared.saveRegistry();
    shared.removeApp(ours.id, QStringLiteral("sorv"));
    EXPECT_EQ(readFile(outside.file(uuidText(ours.id) + ".wav")), QByteArray("canary"));
}

TEST(Registry, StaleTemporariesAreSweptInEveryFolderTheAppWritesFreshOnesAndLinkedOnesKept)
{
    TempDir dir;
    TempDir outside;
    // The registry's folder, the staged audio, a pool item's folder; and a link to a folder outside.
    const QStringList folders = {dir.path(), dir.file("audio"), dir.file("audio/sorv_6F1C2A3B")};
    for (const QString& folder : folders)
        QDir().mkpath(folder);
    ASSERT_TRUE(QFile::link(outside.path(), dir.file("audio/elsewhere")));
    // The assertions return only from this lambda, which therefore has to return void. Twice the
    // limit puts the file well past the threshold, and setFileTime needs the file open.
    const auto age = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-2 * PellimarShared::kStalePartSeconds),
                                     QFileDevice::FileModificationTime));
    };
    QStringList stale, fresh;
    for (const QString& folder : folders) {
        stale << folder + "/.registry.json.0000.part";
        fresh << folder + "/.registry.json.1111.part";
    }
    stale << dir.file("audio/.A.wav.0000.part");
    const QString outsideStale = outside.file(".audio.wav.0000.part");
    // All files are written before any is aged, because writing would set the modification time
    // back to now.
    for (const QString& path : stale + fresh + QStringList{outsideStale})
        writeFile(path, QByteArray(1024, 'x'));
    for (const QString& path : stale + QStringList{outsideStale})
        age(path);

    // Construction alone does the sweep; no other call is made before the checks.
    PellimarShared shared(dir.path());
    for (const QString& path : stale)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : fresh)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(outsideStale)) << "nothing is swept through a link";
}
