/*
 * Tests atomic file writing, the sweep of leftover temporaries, size-limited reads and the rules
 * for file names, mostly on real files in temporary folders. A write goes to a hidden .part file
 * beside its target and takes the target's place only at commit, so the write tests look at both
 * the target's bytes and the folder's listing. Disk faults come from a replacement write function
 * steered by globals: a test sets the global, installs the function, and leaves its removal to a
 * guard object.
 */
#include "platform/files/atomic_file.h"
#include "platform/files/file_error.h"
#include "platform/files/safe_name.h"
#include "platform/small_filesystem.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace sorv {
namespace {

using test::TempDir;

// Hidden entries are included so that a forgotten .part file shows up, and sorting by name lets
// the result be compared with a fixed list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(AtomicFile, PartNameIsHiddenBesideTheTarget)
{
    const QString part = partFilePath("/some/folder/tape.f32");
    static const QRegularExpression pattern(
        R"(^/some/folder/\.tape\.f32\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\.part$)");
    EXPECT_TRUE(pattern.match(part).hasMatch()) << part.toStdString();
    // Each call makes a new unique name, so two writes to the same target do not share a
    // temporary.
    EXPECT_NE(part, partFilePath("/some/folder/tape.f32"));
}

TEST(AtomicFile, NamesThatFillTheLimitAreWrittenThroughATemporaryThatFitsToo)
{
    TempDir dir;
    // Names of exactly 255 bytes: ASCII, three-byte CJK, four-byte characters (surrogate pairs)
    // after a two-byte one, so a cut in the wrong place would split a character.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB5");
    // Each name comes to 255 bytes of UTF-8: 251 + 4, then 83 * 3 + 2 + 4, then 2 + 62 * 4 + 5.
    const QString names[] = {
        QString(251, QChar('a')) + ".wav",
        QString(83, QChar(0x97F3)) + "bb.wav",
        QString::fromUtf8("\xC3\xA9") + emoji.repeated(62) + "a.wav",
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(name.toUtf8().size(), kMaxFileNameLength);
        // The dots, the 36-character id and "part" add 43 bytes, so an unshortened name would
        // reach 298 bytes and not fit; the temporary's name has to carry a cut version of the
        // target's.
        const QString part = QFileInfo(partFilePath(dir.file(name))).fileName();
        EXPECT_LE(part.toUtf8().size(), kMaxFileNameLength);
        // Half of a surrogate pair has no UTF-8 form and would come back as a replacement
        // character, so the round trip shows a bad cut.
        EXPECT_EQ(QString::fromUtf8(part.toUtf8()), part) << "a character was split";
        EXPECT_TRUE(part.startsWith("." + name.left(40)) && part.endsWith(".part")) << part.toStdString();
        ASSERT_TRUE(writeFileAtomically(dir.file(name), QByteArray("whole")).ok());
        EXPECT_EQ(test::readFile(dir.file(name)), "whole");
        EXPECT_EQ(entries(dir.path()), QStringList{name});
        // Cleared so that the next listing contains only its own name.
        QFile::remove(dir.file(name));
    }
}

TEST(AtomicFile, ACommitThatKeepsWhatIsThereFailsOverAnyEntry)
{
    TempDir dir;
    ASSERT_TRUE(writeFileAtomically(dir.file("copy.wav"), QByteArray("the user's")).ok());
    // A link to nothing still occupies the name, although a check that follows links would report
    // that no file is there.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dir.file("link.wav")).constData()), 0);
    for (const char* name : {"copy.wav", "link.wav"}) {
        AtomicFileWriter writer(dir.file(name));
        ASSERT_TRUE(writer.open().ok());
        ASSERT_TRUE(writer.write("new", 3).ok());
        // Opening and writing succeed because they touch only the temporary; the name already in
        // use is reported at commit, as EEXIST.
        const FileStatus committed = writer.commit(AtomicFileWriter::Existing::keep);
        ASSERT_FALSE(committed.ok()) << name;
        EXPECT_EQ(committed.error().code, EEXIST) << name;
    }
    EXPECT_EQ(test::readFile(dir.file("copy.wav")), "the user's");
    // No temporary left; the dangling link (which a listing passes over) is still a link.
    EXPECT_EQ(entries(dir.path()), QStringList{"copy.wav"});
    EXPECT_EQ(QFileInfo(dir.file("link.wav")).symLinkTarget(), dir.file("nowhere"));
    // Where nothing is, it writes as a plain commit does.
    AtomicFileWriter writer(dir.file("new.wav"));
    ASSERT_TRUE(writer.open().ok() && writer.write("new", 3).ok());
    ASSERT_TRUE(writer.commit(AtomicFileWriter::Existing::keep).ok());
    EXPECT_EQ(test::readFile(dir.file("new.wav")), "new");
}

TEST(AtomicFile, WritesAndReplacesLeavingNothingBehind)
{
    TempDir dir;
    const QString target = dir.file("meta.json");
    ASSERT_TRUE(writeFileAtomically(target, QByteArray("first")).ok());
    EXPECT_EQ(test::readFile(target), "first");
    ASSERT_TRUE(writeFileAtomically(target, std::string_view("second, longer")).ok());
    EXPECT_EQ(test::readFile(target), "second, longer");
    // Writing zero bytes is still a write: the old content is replaced by an empty file.
    ASSERT_TRUE(writeFileAtomically(target, "", 0).ok());
    EXPECT_EQ(QFileInfo(target).size(), 0);
    EXPECT_EQ(entries(dir.path()), QStringList{"meta.json"});
}

TEST(AtomicFile, UncommittedWriterRemovesItsTemporary)
{
    TempDir dir;
    test::writeFile(dir.file("tape.f32"), "old");
    {
        // Lives in an inner scope and is never committed, so its destructor has to remove the
        // temporary before the listing below.
        AtomicFileWriter writer(dir.file("tape.f32"));
        ASSERT_TRUE(writer.open().ok());
        ASSERT_TRUE(writer.write("new bytes", 9).ok());
        // Shows that the temporary really existed, without which the listing below would prove
        // nothing about its removal.
        EXPECT_TRUE(QFile::exists(writer.partPath()));
    }
    EXPECT_EQ(entries(dir.path()), QStringList{"tape.f32"});
    EXPECT_EQ(test::readFile(dir.file("tape.f32")), "old");
}

TEST(AtomicFile, MissingFolderFailsWithItsErrno)
{
    TempDir dir;
    // The parent folder is not created on demand, so the write fails with ENOENT.
    FileStatus s = writeFileAtomically(dir.file("absent/meta.json"), QByteArray("x"));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().code, ENOENT);
    EXPECT_STREQ(saveFailureText(s.error()), "WRITE FAILED");
}

TEST(AtomicFile, FailedRenameReportsErrnoAndLeavesNoTemporary)
{
    TempDir dir;
    // A non-empty folder in the target's place: rename(2) refuses to replace it.
    QDir().mkpath(dir.file("tape.f32/inside"));
    // The folder around the target is writable, so the data reaches the temporary and only the
    // final rename fails. EISDIR is the error for putting a plain file where a folder stands.
    FileStatus s = writeFileAtomically(dir.file("tape.f32"), QByteArray("data"));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().code, EISDIR);
    EXPECT_EQ(entries(dir.path()), QStringList{"tape.f32"});
}

// ---- Failure classification ----

FileError chain(std::initializer_list<int> codes)
{
    // The first code is the innermost error; each next one wraps it.
    FileError e;
    bool first = true;
    for (int code : codes) {
        if (first) {
            // A code of 0 stands for an error without an errno.
            e = code ? FileError::fromErrno(code, "write") : FileError::plain("bad data");
            first = false;
        } else {
            // The new error keeps the previous one as its cause and then gets its own code, so
            // {EIO, ENOSPC} builds an ENOSPC error around an EIO one.
            FileError outer = e.wrapped("saving the take");
            outer.code = code;
            e = outer;
        }
    }
    return e;
}

TEST(FailureText, SearchesTheWholeCauseChain)
{
    struct Case {
        std::initializer_list<int> codes;
        const char* text;
    };
    // One ENOSPC or EDQUOT at any depth is enough for "DISK FULL": it is innermost under three
    // wrappers in {ENOSPC, 0, 0, 0} and outermost in {EIO, ENOSPC}. EFBIG and EACCES do not count
    // as a full disk.
    const Case cases[] = {
        {{ENOSPC}, "DISK FULL"},      {{EDQUOT}, "DISK FULL"}, {{ENOSPC, 0, 0, 0}, "DISK FULL"}, // three levels deep
        {{EIO, ENOSPC}, "DISK FULL"}, {{EIO}, "WRITE FAILED"}, {{EFBIG, EACCES, 0}, "WRITE FAILED"},
        {{0}, "WRITE FAILED"},
    };
    for (const Case& c : cases) {
        const FileError e = chain(c.codes);
        EXPECT_STREQ(saveFailureText(e), c.text) << e.describe();
    }
}

// ---- Injected and real disk-full failures ----

int g_bytesUntilFull = 0;

// Behaves like a disk with g_bytesUntilFull bytes left: it writes short up to that budget, then
// fails with ENOSPC. The budget is a global because the hook is a plain function with no context
// argument.
ssize_t writeUntilFull(int fd, const void* data, std::size_t size)
{
    if (g_bytesUntilFull <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const std::size_t n = std::min<std::size_t>(size, static_cast<std::size_t>(g_bytesUntilFull));
    g_bytesUntilFull -= static_cast<int>(n);
    return ::write(fd, data, n);
}

// Removing the hook in a destructor also covers an ASSERT that returns early, so the fake disk
// does not carry over into later tests.
struct WriteHookGuard {
    ~WriteHookGuard() { setFileWriteFunctionForTesting(nullptr); }
};

TEST(AtomicFile, InjectedDiskFullKeepsTheTargetAndRemovesTheTemporary)
{
    TempDir dir;
    const QString target = dir.file("tape.f32");
    ASSERT_TRUE(test::writeFile(target, "the previous take"));
    WriteHookGuard guard;
    // With 1000 bytes of room for a 5000-byte write, part of the data reaches the temporary before
    // the failure, so there is something to clean up.
    g_bytesUntilFull = 1000;
    setFileWriteFunctionForTesting(&writeUntilFull);
    FileStatus s = writeFileAtomically(target, QByteArray(5000, 'x'));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().code, ENOSPC);
    EXPECT_STREQ(saveFailureText(s.error()), "DISK FULL");
    // Wrapping the error must not hide its cause from the text shown for it.
    EXPECT_STREQ(saveFailureText(s.error().wrapped("take save")), "DISK FULL");
    EXPECT_EQ(test::readFile(target), "the previous take");
    EXPECT_EQ(entries(dir.path()), QStringList{"tape.f32"});
}

TEST(AtomicFile, RealDiskFullKeepsTheTargetAndRemovesTheTemporary)
{
    test::SmallFilesystem fs(256);
    // Where the small file system cannot be set up, the test is skipped with the reason instead of
    // failing.
    if (!fs.ok())
        GTEST_SKIP() << fs.reason().toStdString();
    const QString target = fs.path() + "/tape.f32";
    // The first write of 16 KiB has to fit, since it becomes the content that must survive; the 1
    // MiB write after it has to overflow the disk.
    ASSERT_TRUE(writeFileAtomically(target, QByteArray(16 * 1024, 'a')).ok());
    FileStatus s = writeFileAtomically(target, QByteArray(1024 * 1024, 'b'));
    ASSERT_FALSE(s.ok());
    EXPECT_STREQ(saveFailureText(s.error()), "DISK FULL") << s.error().describe();
    EXPECT_EQ(test::readFile(target), QByteArray(16 * 1024, 'a'));
    EXPECT_EQ(entries(fs.path()), QStringList{"tape.f32"});
}

// ---- Direct writes ----

// How the disk takes the writes made with O_DIRECT.
enum class DirectDisk { takesThem, refusesThem, writesAFewBytesAtATime };
DirectDisk g_directDisk = DirectDisk::takesThem;

ssize_t writeOnDirectDisk(int fd, const void* data, std::size_t size)
{
    // The flag is read from the descriptor on every call, so the simulated behaviour applies only
    // while O_DIRECT is set. Writes through a descriptor without it pass straight on, which leaves
    // the writer a way to finish after a refusal.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1 && (flags & O_DIRECT) != 0) {
        if (g_directDisk == DirectDisk::refusesThem) {
            // EINVAL is what Linux returns for a direct write that the file system or the
            // alignment does not allow.
            errno = EINVAL;
            return -1;
        }
        // 3000 is not a multiple of 512, so after a short write the rest starts at an offset that
        // direct writes generally cannot use, and the writer has to cope with that.
        if (g_directDisk == DirectDisk::writesAFewBytesAtATime)
            size = std::min<std::size_t>(size, 3000);
    }
    return ::write(fd, data, size);
}

// Whatever the memory and file offsets of the pieces, and however the disk takes direct writes,
// the file holds exactly the bytes written, in order.
TEST(AtomicFile, ADirectWriteHoldsTheBytesWrittenWhereverTheyLie)
{
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t MiB = std::size_t{1} << 20;
    // Pieces as (offset into a page-aligned source, length): a render's header and chunks, a
    // tape's chunks and its last partial page, one piece larger than any buffer, and pieces that
    // reach a page boundary only together.
    const struct {
        const char* name;
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
    } streams[] = {
        {"nothing", {}},
        {"header and chunks", {{7, 44}, {page, 256 * 1024}, {page, 256 * 1024}, {3, 1000}}},
        {"whole chunks and a tail", {{0, 2 * MiB}, {2 * MiB, 2 * MiB}, {4 * MiB, 3840}}},
        {"one piece over every buffer", {{0, 5 * MiB + 12}}},
        {"a page in two pieces, then pages", {{1, 1}, {2, page - 1}, {0, 3 * MiB}}},
    };
    // The extra page leaves room to move the start up to a page boundary and still have 8 MiB
    // behind it.
    std::vector<char> source(8 * MiB + page);
    // With 4096-byte pages, a start 16 bytes past a boundary moves on by 4080. The outer remainder
    // keeps an aligned start where it is: 4096 - 0 would skip a whole page, and the remainder
    // turns it into 0.
    char* aligned = source.data() + (page - reinterpret_cast<std::uintptr_t>(source.data()) % page) % page;
    // i * 7 alone repeats every 256 bytes, so swapped pages would look the same. The i / 4093 term
    // grows by at least one over 4096 bytes, so neighbouring pages differ.
    for (std::size_t i = 0; i < 8 * MiB; ++i)
        aligned[i] = static_cast<char>((i * 7 + i / 4093) & 0xFF);

    WriteHookGuard guard;
    setFileWriteFunctionForTesting(&writeOnDirectDisk);
    for (const DirectDisk disk : {DirectDisk::takesThem, DirectDisk::refusesThem, DirectDisk::writesAFewBytesAtATime}) {
        g_directDisk = disk;
        for (const auto& stream : streams) {
            SCOPED_TRACE(std::string(stream.name) + ", disk " + std::to_string(static_cast<int>(disk)));
            TempDir dir;
            QByteArray expected;
            AtomicFileWriter writer(dir.file("take.wav"));
            ASSERT_TRUE(writer.open(AtomicFileWriter::Caching::direct).ok());
            for (const auto& [offset, length] : stream.pieces) {
                // The pointer is passed with its odd offset kept, for instance 7 bytes past a page
                // boundary, so the writer also meets memory that is not aligned for direct writes.
                ASSERT_TRUE(writer.write(aligned + offset, length).ok());
                expected.append(aligned + offset, static_cast<qsizetype>(length));
            }
            // Read before the commit, the count already covers every byte handed over.
            EXPECT_EQ(writer.bytesWritten(), expected.size());
            ASSERT_TRUE(writer.commit().ok());
            // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data.
            EXPECT_TRUE(test::readFile(dir.file("take.wav")) == expected);
            EXPECT_EQ(entries(dir.path()), QStringList{"take.wav"});
        }
    }
}

// ---- Sweep and reads ----

TEST(SweepPartFiles, RemovesOnlyHiddenPartEntries)
{
    TempDir dir;
    for (const char* name : {".a.part", ".tape.f32.X.part", ".part", "b.part", ".hidden", "tape.f32", ".part.keep"})
        ASSERT_TRUE(test::writeFile(dir.file(name), "x"));
    sweepPartFiles(dir.path());
    // An entry goes only if it both starts with a dot and ends in ".part", and ".part" itself
    // qualifies. "b.part" lacks the dot and ".part.keep" has another ending.
    EXPECT_EQ(entries(dir.path()), (QStringList{".hidden", ".part.keep", "b.part", "tape.f32"}));
    sweepPartFiles(dir.file("does-not-exist")); // never fails
}

TEST(SweepPartFiles, AWriteInProgressKeepsItsTemporaryAndOnlyAnEndedWritesGoes)
{
    // A save in progress (here flushed, its commit still to come, as a tape waits for its render)
    // holds its temporary; what a killed write left is held by no one. In a folder of the app's
    // own every temporary but a held one goes. In a folder other programs write to as well, one
    // of this helper's form goes as soon as no one holds it; any other only once it is old.
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "own");
        TempDir dir;
        AtomicFileWriter running(dir.file("tape.f32"));
        ASSERT_TRUE(running.open());
        ASSERT_TRUE(running.write("abc", 3));
        ASSERT_TRUE(running.flush());
        // Has the name the helper would choose but is created by a plain write, so no writer holds
        // it, as after a killed process.
        const QString ended = partFilePath(dir.file("take.wav"));
        // The "1111" in the middle is not the id that the helper puts in its names, so in a shared
        // folder this counts as another program's file.
        const QString sibling = dir.file(".registry.json.1111.part");
        ASSERT_TRUE(test::writeFile(ended, "half a take"));
        ASSERT_TRUE(test::writeFile(sibling, "a sibling app's write"));

        // The second argument marks the folder as shared and sets the age from which foreign
        // temporaries may go. The sibling was written a moment ago, so it stays there, while the
        // plain call removes it.
        if (shared)
            sweepPartFiles(dir.path(), 600);
        else
            sweepPartFiles(dir.path());
        EXPECT_TRUE(QFileInfo::exists(running.partPath()));
        EXPECT_FALSE(QFileInfo::exists(ended));
        EXPECT_EQ(QFileInfo::exists(sibling), shared);
        // Committing after the sweep shows that the held temporary was left usable and not merely
        // still listed.
        ASSERT_TRUE(running.commit());
        EXPECT_EQ(test::readFile(dir.file("tape.f32")), "abc");
    }
}

TEST(ReadWholeFile, RefusesFilesOverTheLimitBeforeReading)
{
    TempDir dir;
    const QString path = dir.file("huge.json");
    // A sparse 20 GiB file: its size is absurd but costs no disk.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // The shift is done in 64 bits because 20 << 30 does not fit in an int.
    ASSERT_EQ(::ftruncate(fd, std::int64_t{20} << 30), 0);
    ::close(fd);
    // The limit is 1 MiB, so the refusal has to come from the file's size; reading first would
    // mean going through 20 GiB.
    auto big = readWholeFile(path, 1 << 20);
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error().code, EFBIG);

    ASSERT_TRUE(test::writeFile(dir.file("small"), "12345"));
    // The limit is inclusive: 5 bytes pass under a limit of 5.
    auto small = readWholeFile(dir.file("small"), 5);
    ASSERT_TRUE(small.ok());
    EXPECT_EQ(*small, "12345");
    EXPECT_EQ(readWholeFile(dir.file("missing"), 5).error().code, ENOENT);
}

TEST(SafeName, OnlySingleComponentsPass)
{
    // Dots are refused only when they make up the whole name "." or "..", so ".hidden" and "a..b"
    // pass.
    for (const char* good : {"layer-1.caf", "take 2.wav", ".hidden", "a..b", "…ünï.wav"})
        EXPECT_TRUE(isSingleComponentName(QString::fromUtf8(good))) << good;
    // Built from a QChar because a plain string literal would end at the NUL.
    const QString nul = QString("a") + QChar(0) + "b";
    // A backslash counts as a separator as well as a slash, and 256 characters is one byte over
    // the limit.
    for (const QString& bad : {QString(""), QString("."), QString(".."), QString("../tape.f32"), QString("a/b"),
                               QString("/etc/passwd"), QString("..\\x"), nul, QString(256, 'x')})
        EXPECT_FALSE(isSingleComponentName(bad)) << bad.toStdString();
    EXPECT_EQ(childPath("/s", "a.wav"), std::optional<QString>("/s/a.wav"));
    // A name that would leave the folder gives no path at all; it is not trimmed to something
    // usable.
    EXPECT_EQ(childPath("/s", "../a.wav"), std::nullopt);
}

TEST(SafeName, BoundedFileNamesAreOneComponentThatFits)
{
    struct Case {
        QString text, suffix, expected;
    };
    const QString tab = QString("a") + QChar(9) + "b";
    // Slashes, backslashes, colons and control characters become "-", and the text is cut so that
    // it fits in 255 bytes with its suffix intact. ".wav" leaves 251 bytes: 125 two-byte
    // characters (250) or 62 four-byte ones (248), since one more of either would not fit.
    const std::vector<Case> cases = {
        {"a/b:c", ".wav", "a-b:c.wav"},
        {"../../etc/x", " loop.wav", "..-..-etc-x loop.wav"},
        {"a\\b", ".m4a", "a-b.m4a"},
        {tab, ".wav", "a-b.wav"},
        {QString(300, 'x'), ".wav", QString(251, 'x') + ".wav"},
        // Two-byte and four-byte characters are cut whole, never in half.
        {QString(200, QChar(0xE9)), ".wav", QString(125, QChar(0xE9)) + ".wav"},
        {QString::fromUtf8("🎸").repeated(70), ".wav", QString::fromUtf8("🎸").repeated(62) + ".wav"},
    };
    for (const Case& c : cases) {
        const QString name = boundedFileName(c.text, c.suffix);
        EXPECT_EQ(name, c.expected) << c.text.left(20).toStdString();
        EXPECT_TRUE(isSingleComponentName(name)) << name.toStdString();
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << "no broken character";
    }
}

TEST(SafeName, TitleFileNamesAreVisibleInAFileManager)
{
    // Unlike boundedFileName, which keeps leading dots, this drops leading dots and spaces, so "
    // . x" becomes "x.wav". When nothing is left the name is "sketch", and that includes a title
    // made only of a bidirectional control, since those are removed as well.
    const std::pair<QString, QString> cases[] = {
        {"Morning: idea", "Morning- idea.wav"},
        {"..", "sketch.wav"},
        {".", "sketch.wav"},
        {"", "sketch.wav"},
        {" \t", "sketch.wav"},
        {".hidden", "hidden.wav"},
        {"  . x", "x.wav"},
        // Bidirectional controls would show the name as another one.
        {QString("evil") + QChar(0x202E) + "vaw.exe", "evilvaw.exe.wav"},
        {QString(QChar(0x2066)) + "a" + QChar(0x2069) + QChar(0x200F), "a.wav"},
        {QString(QChar(0x202E)), "sketch.wav"},
    };
    for (const auto& [title, expected] : cases) {
        const QString name = titleFileName(title, ".wav");
        EXPECT_EQ(name, expected) << title.toStdString();
        EXPECT_TRUE(isSingleComponentName(name)) << name.toStdString();
    }
}

} // namespace
} // namespace sorv
