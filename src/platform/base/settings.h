#pragma once

#include <QSettings>

#include <cstdint>
#include <memory>

namespace sorv {

// The standard user defaults: QSettings, INI at $XDG_CONFIG_HOME/Sorv/Sorv.ini.
// Keys are used exactly as the app names them ("sorv.vibe").
//
// QSettings opens and reads its whole file as it is made, and waits for ever on a FIFO; its writes
// wait, just as long, on the lock file beside it ("<file>.lock"). So a settings file is used only
// when it is missing or a regular file of at most kMaxFileBytes (links are followed to it), and
// its lock files are missing or regular files of at most kMaxLockFileBytes (never links). Anything
// else is left as it is, never read and never written: the event log says so, and the app runs
// on defaults (kept in a private file of this process's own until it quits). A lock another
// program holds is waited for at most QLockFile's stale time (30 s), after which it is taken over.
//
// Any thread; each QSettings returned belongs to the thread that uses it.
namespace Settings {

inline constexpr std::int64_t kMaxFileBytes = 16 * 1024 * 1024;
inline constexpr std::int64_t kMaxLockFileBytes = 4096;

std::unique_ptr<QSettings> user();

// Any other INI file read through QSettings (another program's), under the same rule.
std::unique_ptr<QSettings> iniFile(const QString& path);

// Why the file `settings` was made for is not the one it uses (it runs on defaults in a stand-in),
// as the user is told it; empty when it uses its file.
QString refusal(const QSettings& settings);

// A group's defaults suite: "defaults.ini" inside the group's container. Null when the group's
// folder is not available.
std::unique_ptr<QSettings> suite(const QString& groupContainer);

} // namespace Settings
} // namespace sorv
