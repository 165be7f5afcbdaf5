#pragma once

// The copy of a sketch's WAV render that the library hands to the share sheet: "<name>.wav" in
// the exports folder, every "/" and ":" of the name made "-". The name is the user's, so the
// result must stay one entry of that folder; a name that can't (too long, a NUL) fails like any
// other file error. Any thread.

#include <QString>

#include <optional>

namespace sorv {

QString exportFileName(const QString& name);

// Creates the folder when missing, replaces an earlier copy of the same name whole, logs
// "export.wav.done" with the copy's file name and returns its path; on a failure logs
// "export.wav.fail" with the reason and returns nothing.
std::optional<QString> copyToExports(const QString& exportsFolder, const QString& name, const QString& source);

} // namespace sorv
