#pragma once

// The capture plug-in in jalv, a real LV2 host, driven through its console commands ("record =
// 1", "monitors") with the output values read back from what it prints. Test code; one thread,
// which outlives the object (jalv ends with it).

#include "support/child_ends_with_parent.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorv::capture::test {

class JalvProcess {
    using Clock = std::chrono::steady_clock;

public:
    // Runs jalv on SorvAU from the bundle folder `lv2Dir` as the JACK client `clientName`.
    JalvProcess(const std::string& clientName, const std::string& lv2Dir)
    {
        // A jalv that quit early must fail the test, not kill it with SIGPIPE on the next command.
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        // jalv ends with the test even when the test aborts.
        pid_ = sorv::test::forkEndingWithCaller();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::setenv("LV2_PATH", lv2Dir.c_str(), 1);
            ::execlp("stdbuf", "stdbuf", "-o0", "jalv", "-x", "-n", clientName.c_str(), "urn:sorv:SorvAU",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~JalvProcess()
    {
        if (stdin_ >= 0)
            ::close(stdin_);
        if (pid_ > 0 && !waitExit(10.0)) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0)
            ::close(stdout_);
    }

    bool started() const { return pid_ > 0; }
    void command(const std::string& line)
    {
        const std::string text = line + "\n";
        [[maybe_unused]] const ssize_t written = ::write(stdin_, text.data(), text.size());
    }
    // Reads whatever jalv printed within `seconds`.
    void read(double seconds)
    {
        pollfd fd{stdout_, POLLIN, 0};
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < until) {
            if (::poll(&fd, 1, 50) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::read(stdout_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            output_.append(chunk, size_t(n));
        }
    }
    // The last value jalv printed for a monitored output, or NaN.
    double lastValue(const std::string& symbol) const
    {
        const size_t at = output_.rfind(symbol + " = ");
        if (at == std::string::npos)
            return std::nan("");
        return std::atof(output_.c_str() + at + symbol.size() + 3);
    }
    // Asks for the output values until `done` holds; false after `seconds`.
    template <class Done>
    bool monitorUntil(Done done, double seconds)
    {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < until) {
            command("monitors");
            read(0.1);
            if (done())
                return true;
        }
        return false;
    }
    bool waitExit(double seconds)
    {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < until) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    const std::string& output() const { return output_; }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string output_;
};

// Records at least `seconds` of what reaches the plug-in, stops and sends the capture. True when
// the send succeeded; jalv's output tells where it stopped otherwise.
inline bool recordAndSend(JalvProcess& jalv, double seconds)
{
    jalv.command("record = 1");
    if (!jalv.monitorUntil([&] { return jalv.lastValue("head") >= seconds; }, 60.0))
        return false;
    jalv.command("record = 0");
    jalv.command("send = 1");
    return jalv.monitorUntil([&] { return jalv.lastValue("send_result") != 0.0 && jalv.lastValue("sending") == 0.0; },
                             60.0) &&
        jalv.lastValue("send_result") == 1.0;
}

} // namespace sorv::capture::test
