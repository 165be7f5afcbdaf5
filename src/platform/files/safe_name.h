#pragma once

// Names that come from outside (file names stored in JSON, user titles used as file names)
// must stay one entry inside the folder they are meant for.

#include <QString>

#include <optional>

namespace sorv {

inline constexpr qsizetype kMaxFileNameLength = 255;

// True for a non-empty name of at most kMaxFileNameLength UTF-8 bytes with no "/", no "\",
// no NUL, and that is not "." or "..".
bool isSingleComponentName(const QString& name);

// folder + "/" + name when the name is a single component; nothing otherwise.
std::optional<QString> childPath(const QString& folder, const QString& name);

// A single-component file name made from outside text (a sketch's title) and a fixed suffix
// (".wav"): "/", "\\", NUL and other control characters become "-", and the text is cut at a
// character boundary so that the whole name fits kMaxFileNameLength UTF-8 bytes.
QString boundedFileName(const QString& text, const QString& suffix);

// boundedFileName of a name as a file manager shows it: without leading dots or white space (a
// hidden file), without bidirectional controls (which make "x\u202Evaw.exe" read as another
// name), and `fallback` when nothing is left.
QString visibleFileName(const QString& text, const QString& fallback, const QString& suffix);

// visibleFileName of a sketch's title (falling back to `fallback`) with every ":" made "-" as well
// (a clock time in a title reads "12-06PM"): the name every file made from a sketch is given (the
// library's exports, the sibling app's inbox, the shared files, a saved copy, the Videos copy).
QString titleFileName(const QString& title, const QString& suffix, const QString& fallback = QStringLiteral("sketch"));

} // namespace sorv
