#pragma once

// The test's own desktop for xdg-utils (xdg-open, xdg-mime): only the apps the test registers in
// its XDG data folder answer, none installed on the machine.

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace sorv::test {

// While it lives, this process (and every program it starts) sees an empty XDG_DATA_DIRS, a generic
// desktop and, when there is no display, a DISPLAY (xdg-open looks up default apps only in a
// graphical session).
class ScopedTestDesktop {
public:
    ScopedTestDesktop();
    ~ScopedTestDesktop();
    ScopedTestDesktop(const ScopedTestDesktop&) = delete;
    ScopedTestDesktop& operator=(const ScopedTestDesktop&) = delete;

    // Registers in $XDG_DATA_HOME and $XDG_CONFIG_HOME the default app for `mime`: a .desktop file
    // whose program appends each file it is given, one a line, to the file returned.
    QString registerRecordingHandler(const QString& mime) const;

private:
    QString empty_;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

} // namespace sorv::test
