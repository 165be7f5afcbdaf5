#pragma once

// What the one-instance socket moved out of its way, so that only those things are ever removed
// again. Each move is written down beside the socket in "<socket>.moved.list", one line a move:
// the moved name's number and the identity (device, inode and the inode's change time) of what
// was moved. Clean-up takes
// only what that list names and still finds there, the same file as moved; a user's own
// "<socket>.moved-<n>", or one put in place of what was moved, is never touched, and neither is
// a folder (a folder moved aside stays where it was put, with all it holds).
//
// Any thread; nothing shared. Two launches at once may each drop the other's line: what is then
// not on the list is kept, never removed.

#include <QString>

namespace sorv {

class MovedAsideRecord {
public:
    explicit MovedAsideRecord(QString socketPath);

    // Renames what stands at the socket to "<socket>.moved-<ms>" and writes it down unless it
    // is a folder. The new name, or an empty string (with errno set) when the rename failed.
    QString moveAside();

    // Removes what the list names but the newest `kept`; drops from the list what is gone or no
    // longer the file that was moved. How many were removed.
    int removeAllButNewest(int kept);

    // "<socket>.moved.list".
    QString listPath() const;

private:
    const QString socketPath_;
};

} // namespace sorv
