// Copies into the family's folders: whole or not at all, a clone where the file system shares
// data between files, and given up when their turn says so.

#include "suite/shared_files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// The pattern i * 7 repeats every 256 bytes, and i / 4096 shifts it by one per 4 KiB block. Block
// 0 starts with 0 and block 1 with 1, so swapping neighbouring blocks shows up.
QByteArray someBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 4096);
    return bytes;
}

// Whether the file system under `folder` makes copy-on-write clones.
bool clonesIn(const QString& folder)
{
    // Finds out by trying a real clone. Both probe files are removed again, so a later count of
    // the folder's files is not disturbed.
    const QString a = folder + "/.probe-a", b = folder + "/.probe-b";
    writeFile(a, someBytes(8192));
    const int from = ::open(QFile::encodeName(a).constData(), O_RDONLY);
    const int to = ::open(QFile::encodeName(b).constData(), O_WRONLY | O_CREAT, 0600);
    const bool cloned = from >= 0 && to >= 0 && ::ioctl(to, FICLONE, from) == 0;
    ::close(from);
    ::close(to);
    QFile::remove(a);
    QFile::remove(b);
    return cloned;
}

// Whether the file's first extent is shared with another file.
bool sharesItsData(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    // The kernel writes extents directly behind the header, so the buffer holds the header plus
    // room for one, aligned for the cast.
    alignas(fiemap) char request[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
    auto* map = reinterpret_cast<fiemap*>(request);
    map->fm_length = FIEMAP_MAX_OFFSET;
    // Flushes the file first, so data still waiting in memory has its extents on disk when they
    // are looked up.
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = 1;
    const bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_FIEMAP, map) == 0;
    ::close(fd);
    // With no extent mapped, as for an empty file, fm_extents[0] holds no answer, so the count is
    // checked first.
    return ok && map->fm_mapped_extents > 0 && (map->fm_extents[0].fe_flags & FIEMAP_EXTENT_SHARED);
}

} // namespace

TEST(SharedFileCopy, TheCopyHoldsTheSourceAndIsItsCopy)
{
    TempDir dir;
    const QByteArray bytes = someBytes(3 << 20);
    ASSERT_TRUE(writeFile(dir.file("take.wav"), bytes));
    int turns = 0;
    // The callback counts its calls and answers true each time, so the copy is never told to stop.
    ASSERT_TRUE(copyFileAtomically(dir.file("take.wav"), dir.file("copy.wav"), bytes.size(), [&] { return ++turns > 0; })
                    .ok());
    EXPECT_EQ(readFile(dir.file("copy.wav")), bytes);
    EXPECT_TRUE(isCopyOf(dir.file("copy.wav"), dir.file("take.wav")));
    if (clonesIn(dir.path()))
        EXPECT_TRUE(sharesItsData(dir.file("copy.wav"))) << "copied where a clone was offered";
    else
        EXPECT_GE(turns, 3) << "the copy asked for its turn once a piece";
}

TEST(SharedFileCopy, ACopyGivenUpLeavesTheTargetAsItWas)
{
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("take.wav"), someBytes(3 << 20)));
    ASSERT_TRUE(writeFile(dir.file("copy.wav"), "old"));
    if (clonesIn(dir.path()))
        GTEST_SKIP() << "a clone needs no turns";
    int turns = 0;
    // The first turn gives 1 < 2 and goes on; the second gives 2 < 2 and ends the copy partway.
    EXPECT_FALSE(copyFileAtomically(dir.file("take.wav"), dir.file("copy.wav"), std::numeric_limits<std::int64_t>::max(), [&] {
        return ++turns < 2;
    }).ok());
    EXPECT_EQ(readFile(dir.file("copy.wav")), "old");
    // Hidden files are listed too, so a leftover temporary would make the count three.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}
