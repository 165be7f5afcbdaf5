/*
 * Mounts a file system of a given size for a test and takes it down again with the object. It
 * tries tmpfs first, then an ext2 image on a loop device, and if neither mounts it keeps both
 * errors as the reason.
 */
#include "platform/small_filesystem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

namespace sorv::test {
namespace {

// Runs a command; returns its error text, empty on success.
QString run(const QString& program, const QStringList& args)
{
    // Checked first because a program that can't start prints nothing, which would leave the error
    // without a cause.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return program + " is not installed";
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + ": " + QString::fromLocal8Bit(p.readAll()).trimmed();
    return {};
}

} // namespace

SmallFilesystem::SmallFilesystem(int kilobytes)
{
    const QString root = qEnvironmentVariable("SORV_TEST_TMP", QDir::tempPath());
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
    mountPoint_ = root + "/small-fs-" + tag;
    QDir().mkpath(mountPoint_);

    const QString size = QString::number(kilobytes) + "k";
    const QString tmpfsError = run("mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", mountPoint_});
    if (tmpfsError.isEmpty()) {
        mounted_ = true;
        return;
    }
    // Set before the image is created, so the destructor removes the file even when a later step
    // fails.
    image_ = root + "/small-fs-" + tag + ".img";
    QString loopError = run("truncate", {"-s", QString::number(kilobytes) + "K", image_});
    if (loopError.isEmpty())
        loopError = run("mkfs.ext2", {"-q", "-F", "-m", "0", image_});
    if (loopError.isEmpty())
        loopError = run("mount", {"-o", "loop", image_, mountPoint_});
    if (loopError.isEmpty()) {
        mounted_ = true;
        return;
    }
    reason_ = "no small file system could be mounted (tmpfs: " + tmpfsError + "; loop image: " + loopError + ")";
}

SmallFilesystem::~SmallFilesystem()
{
    // Unmounting comes first: a mount point in use can't be removed, and the loop mount still
    // needs its image.
    if (mounted_)
        run("umount", {mountPoint_});
    QDir().rmdir(mountPoint_);
    if (!image_.isEmpty())
        QFile::remove(image_);
}

} // namespace sorv::test
