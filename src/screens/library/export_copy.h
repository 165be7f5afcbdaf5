#pragma once

// The copy of a sketch's WAV render that the library hands to the share sheet, in the exports
// folder, named from the sketch's display name: every "/" and ":" made "-", control characters
// and "\" made "-" like the WAV names, cut to fit 255 bytes. A hidden ".owners.json" in the
// folder records which sketch owns which copy: sending a sketch again replaces its own copy,
// another sketch with the same name gets "name 2.wav" (then " 3", …), a renamed sketch's copy
// under its old name goes, and a file the app didn't make is never replaced or removed. Any thread, one copy at a time (the library sends on one thread).

#include <QString>
#include <QUuid>

#include <optional>

namespace sorv {

inline constexpr const char* kExportOwnersFile = ".owners.json";

// The copy's file name: `ordinal` 1 gives "<name>.wav", 2 "<name> 2.wav" and so on.
QString exportFileName(const QString& name, int ordinal = 1);

// Creates the folder when missing, copies whole (through a hidden part file), records the owner,
// logs "export.wav.done" with the copy's file name and returns its path; on a failure logs
// "export.wav.fail" with the reason, puts the reason in `failure` when one is given and returns
// nothing.
std::optional<QString> copyToExports(const QString& exportsFolder, const QUuid& owner, const QString& name,
                                     const QString& source, QString* failure = nullptr);

// After a rename of `owner` to `name`: removes the copies the owners file records as the
// sketch's under an earlier name (its copies under `name` stay) and forgets them there, so no
// copy of an old name is left behind. Files the app didn't make, links and folders stay.
// Logs "export.wav.renamed" with each removed copy's file name.
void removeEarlierCopies(const QString& exportsFolder, const QUuid& owner, const QString& name);

} // namespace sorv
