#pragma once

// An Xvfb server of the test's own on the first free display (it picks one itself and tells us
// through a pipe), stopped by its PID when the object goes. It also ends (SIGTERM) when the thread
// that started it ends, so a test that aborts takes its server with it: start it from a thread
// that outlives it (a test's own thread does).

#include <string>

#include <sys/types.h>

typedef struct _XDisplay Display;

namespace sorv::test {

class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty when the server did not come up.
    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }
    static bool installed();

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A left click at (x, y) sent straight to `window`, as a user's press and release; flushed.
void sendClick(Display* display, unsigned long window, int x, int y);

} // namespace sorv::test
