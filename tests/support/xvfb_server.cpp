/*
 * Starts Xvfb as a child process, learns its display number over a pipe, and sends synthetic mouse
 * clicks to X windows. A failed start shows only as an empty display_; pid_ is kept once the fork
 * has worked, so the destructor still stops and reaps the child.
 */
#include "support/xvfb_server.h"

#include "support/child_ends_with_parent.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorv::test {

XvfbServer::XvfbServer()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    pid_ = forkEndingWithCaller();
    if (pid_ == 0) {
        ::close(fds[0]);
        // The child inherits the pipe's write end through exec, so its number is all Xvfb needs.
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd fd{fds[0], POLLIN, 0};
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::seconds(60);
    // The number may arrive in pieces, so reading goes on until the newline: "99\n" becomes ":99".
    while (Clock::now() < until && number.find('\n') == std::string::npos) {
        if (::poll(&fd, 1, 100) <= 0)
            continue;
        char chunk[32];
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        // The parent has closed its own write end, so read() returns 0 once the child is gone and
        // a failed exec ends the wait early.
        if (n <= 0)
            break;
        number.append(chunk, size_t(n));
    }
    ::close(fds[0]);
    if (number.find('\n') != std::string::npos)
        display_ = ":" + number.substr(0, number.find('\n'));
}

XvfbServer::~XvfbServer()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool XvfbServer::installed()
{
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

void sendClick(Display* display, unsigned long window, int x, int y)
{
    // Each event goes out with the mask of its own type, so it reaches clients that selected that
    // type on the window.
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = window;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        XSendEvent(display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XFlush(display);
}

} // namespace sorv::test
