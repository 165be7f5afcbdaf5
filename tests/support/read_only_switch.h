#pragma once

// Folders a test turns read-only and back while the code under test runs, as a disk remounted
// read-only or a permission taken away would. Root writes through permission bits, so as root a
// folder is bound onto itself in a mount namespace of the test's own and that mount made
// read-only (writes fail with EROFS); any other user has the folder's write permission taken away
// (EACCES). The namespace is entered when the switch is made: a thread started before that stays
// in the old one and still writes, so make it before the code under test starts its threads.
// Main thread.

#include <QString>
#include <QStringList>

namespace sorv::test {

class ReadOnlySwitch {
public:
    ReadOnlySwitch();
    ~ReadOnlySwitch(); // every folder writable again
    ReadOnlySwitch(const ReadOnlySwitch&) = delete;
    ReadOnlySwitch& operator=(const ReadOnlySwitch&) = delete;

    // Empty when the switch works; else why not.
    const QString& failure() const { return failure_; }

    // Turns an existing folder read-only, or writable again; false (with failure()) when it didn't.
    bool makeReadOnly(const QString& folder);
    bool makeWritable(const QString& folder);

private:
    bool root_ = false;
    QString failure_;
    QStringList readOnly_;
    QStringList mounted_; // as root: the folders bound onto themselves
};

} // namespace sorv::test
