#pragma once

// Handing a file or an address to the desktop's handler for it, through xdg-open. What xdg-open
// prints (the handlers it tried, why none took it) never mixes unmarked into the app's own
// output: each line goes to the event log as "desktop.open.said".
//
// Threads: main thread (the process's signals come back on it).

#include <QString>

#include <functional>

namespace sorv {

enum class DesktopOpened { yes, noApp, appFailed };

// Starts xdg-open on `target` (a path or a URL, handed over as one argument, never through a
// shell) without waiting for it. `done`, when set, hears how it ended: status 0 opened it, 3 or
// no xdg-open at all found no app, anything else is the app's failure. xdg-open may wait for the
// app it starts: it runs on after the caller is gone, and cleans up after itself.
void openOnDesktop(const QString& target, std::function<void(DesktopOpened)> done = {});

} // namespace sorv
