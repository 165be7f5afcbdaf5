#pragma once

// What a program the app starts gets of it: its standard streams and nothing else. Libraries the
// app uses open files without close-on-exec (libjack's sockets to the JACK server among them); a
// helper that inherited them and outlived the app (a file manager xdg-open started, a monitor
// left by a crash) would keep the app's JACK client alive in the server's eyes, and the server
// would wait on it every cycle, for every client, for good.
//
// Threads: the thread that starts the process. A helper that ends with the app is sent SIGTERM
// when that thread ends, so start such helpers on the main thread.

class QProcess;

namespace sorv {

enum class ChildLifetime {
    mayOutliveTheApp, // handed to the desktop: runs on after the app quits
    endsWithTheApp,   // the app's own helper: gone when the app is, however the app ended
};

// Call before `process` starts.
void startWithStandardStreamsOnly(QProcess& process, ChildLifetime lifetime);

} // namespace sorv
