/*
 * Makes folders read-only by one of two means, chosen once from the effective user: a bind mount
 * remounted read-only for root, permission bits for anyone else. The constructor prepares the
 * private mount namespace that root needs, and makeReadOnly() and makeWritable() then flip single
 * folders. readOnly_ lists the folders to turn back, mounted_ the binds to detach at the end. The
 * first failure is kept in failure_, and makeReadOnly() refuses from then on.
 */
#include "support/read_only_switch.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv::test {
namespace {

QString systemSaid(const char* what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

ReadOnlySwitch::ReadOnlySwitch() : root_(::geteuid() == 0)
{
    if (!root_)
        return;
    // Mounts made from here on stay in this process.
    if (::unshare(CLONE_NEWNS) != 0)
        failure_ = systemSaid("unshare(CLONE_NEWNS)");
    else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        failure_ = systemSaid("mount --make-rprivate /");
}

ReadOnlySwitch::~ReadOnlySwitch()
{
    // Goes through a copy, because makeWritable() removes each folder from readOnly_ as it runs.
    for (const QString& folder : QStringList(readOnly_))
        (void)makeWritable(folder);
    // Files the code under test still holds open keep a mount busy: it goes once they close.
    for (const QString& folder : mounted_)
        (void)::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

bool ReadOnlySwitch::makeReadOnly(const QString& folder)
{
    // A folder already read-only counts as done, so it is listed once and a single makeWritable()
    // turns it back.
    if (!failure_.isEmpty() || readOnly_.contains(folder))
        return failure_.isEmpty();
    const QByteArray path = QFile::encodeName(folder);
    if (root_) {
        // Bound only the first time: makeWritable() leaves the bind in place, and a second one
        // would stack another mount on top.
        if (!mounted_.contains(folder)) {
            if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
                failure_ = systemSaid("mount --bind");
                return false;
            }
            mounted_ << folder;
        }
        // A bind takes no read-only flag when it is made, so a second call sets it. MS_BIND with
        // MS_REMOUNT changes this mount alone, not the file system beneath it.
        if (::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            failure_ = systemSaid("mount -o remount,bind,ro");
            return false;
        }
    } else if (::chmod(path.constData(), 0555) != 0) {
        failure_ = systemSaid("chmod 0555");
        return false;
    }
    readOnly_ << folder;
    return true;
}

bool ReadOnlySwitch::makeWritable(const QString& folder)
{
    // A folder that isn't read-only through this switch is left alone and reported as a success.
    if (!readOnly_.removeOne(folder))
        return true;
    // Remounted, not unmounted: a file the code under test holds open there keeps working.
    const QByteArray path = QFile::encodeName(folder);
    if (root_ ? ::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT, nullptr) != 0
              : ::chmod(path.constData(), 0755) != 0) {
        failure_ = systemSaid(root_ ? "mount -o remount,bind,rw" : "chmod 0755");
        return false;
    }
    return true;
}

} // namespace sorv::test
