// The share sheet reports completion only after a finished copy; the other actions hand the
// files on without completing.

#include "kit/share_sheet.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace sorv;

namespace {

struct CountingDesktop final : ShareDesktop {
    QList<QUrl> opened;
    QString clipboard;
    bool openSucceeds = true;
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return openSucceeds;
    }
    void setClipboardText(const QString& text) override { clipboard = text; }
};

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ShareSheet : ::testing::Test {
    test::TempDir dir;
    CountingDesktop desktop;
    QXShareSheetModel sheet;
    QString source;
    void SetUp() override
    {
        sheet.setDesktop(&desktop);
        QDir(dir.path()).mkpath("src");
        source = writeFile(dir.path() + "/src/take.wav", QByteArray(3 << 20, 'a'));
        sheet.setUrls({QUrl::fromLocalFile(source)});
    }
};

TEST_F(ShareSheet, CompletesOnlyAfterAFinishedCopy)
{
    QSignalSpy completed(&sheet, &QXShareSheetModel::completed);
    sheet.openWithDefaultApp();
    sheet.copyPath();
    sheet.showInFolder();
    EXPECT_EQ(completed.count(), 0);
    EXPECT_EQ(desktop.clipboard, source);
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened[1], QUrl::fromLocalFile(dir.path() + "/src"));

    // Replacing an existing file: the old bytes stay until the whole copy is there.
    const QString target = writeFile(dir.path() + "/copy.wav", "old");
    sheet.saveCopy(QUrl::fromLocalFile(target));
    EXPECT_TRUE(sheet.saving());
    EXPECT_EQ(completed.count(), 0);
    ASSERT_TRUE(completed.wait(10000));
    EXPECT_FALSE(sheet.saving());
    EXPECT_TRUE(sheet.error().isEmpty());
    EXPECT_EQ(readFile(target), readFile(source));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no part file left
}

TEST_F(ShareSheet, ReadOnlyFolderFailsWithoutCompleting)
{
    // Root writes through permission bits, so as root /proc stands in for a read-only folder.
    const bool root = ::geteuid() == 0;
    const QString folder = root ? QStringLiteral("/proc") : dir.path() + "/locked";
    if (!root) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0555);
    }
    QSignalSpy completed(&sheet, &QXShareSheetModel::completed);
    QSignalSpy saving(&sheet, &QXShareSheetModel::savingChanged);
    sheet.saveCopy(QUrl::fromLocalFile(folder + "/take.wav"));
    EXPECT_TRUE(sheet.saving());
    ASSERT_TRUE(saving.wait(10000));
    EXPECT_FALSE(sheet.saving());
    EXPECT_EQ(completed.count(), 0);
    EXPECT_FALSE(sheet.error().isEmpty());
    EXPECT_FALSE(QFile::exists(folder + "/take.wav"));
    if (!root) {
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
}

TEST_F(ShareSheet, SeveralFilesGoIntoAFolder)
{
    const QString second = writeFile(dir.path() + "/src/clip.mp4", "video");
    sheet.setUrls({QUrl::fromLocalFile(source), QUrl::fromLocalFile(second)});
    EXPECT_TRUE(sheet.savesIntoFolder());
    QDir(dir.path()).mkpath("out");
    QSignalSpy completed(&sheet, &QXShareSheetModel::completed);
    sheet.saveCopy(QUrl::fromLocalFile(dir.path() + "/out"));
    ASSERT_TRUE(completed.wait(10000));
    EXPECT_EQ(readFile(dir.path() + "/out/clip.mp4"), "video");
    EXPECT_EQ(readFile(dir.path() + "/out/take.wav").size(), 3 << 20);
}

TEST(ShareItem, EveryRequestIsItsOwnItem)
{
    const QList<QUrl> urls{QUrl::fromLocalFile("/tmp/a.wav")};
    const QXShareItem a = QXShareItem::make(urls), b = QXShareItem::make(urls);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.urls, b.urls);
}

} // namespace
