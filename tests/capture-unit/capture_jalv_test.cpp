// SorvAU in a real host on the JACK dummy server: jalv, driven through its console commands.
// The recording length is measured on the plug-in's own head output, not on the wall clock, so a
// slow machine doesn't change what is recorded.
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorv::capture::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class JalvProcess {
public:
    explicit JalvProcess(const std::string& clientName)
    {
        // A jalv that quit early must fail the test, not kill it with SIGPIPE on the next command.
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::setenv("LV2_PATH", SORV_CAPTURE_LV2_DIR, 1);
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

TEST(CaptureJalv, RecordsTwoSecondsOnTheJackDummyServerAndSends)
{
    if (!std::getenv("JACK_DEFAULT_SERVER"))
        GTEST_SKIP() << "no JACK server (scripts/rigs/10-jack.sh starts one)";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "jalv can't load a sanitizer build of the plug-in";
#endif
    sorv::test::TempDir dir;
    const std::string group = dir.str() + "/group";
    ::setenv("SORV_CAPTURE_GROUP_DIR", group.c_str(), 1);
    {
        JalvProcess jalv("sorv-capture-test-" + std::to_string(::getpid()));
        ASSERT_TRUE(jalv.started());
        jalv.command("record = 1");
        ASSERT_TRUE(jalv.monitorUntil([&] { return jalv.lastValue("head") >= 2.0; }, 120.0)) << jalv.output();
        jalv.command("record = 0");
        jalv.command("send = 1");
        ASSERT_TRUE(jalv.monitorUntil(
            [&] {
                return jalv.lastValue("armed") == 0.0 && jalv.lastValue("send_result") != 0.0 &&
                    jalv.lastValue("sending") == 0.0;
            },
            60.0))
            << jalv.output();
        EXPECT_EQ(jalv.lastValue("send_result"), 1.0) << jalv.output();
    }
    ::unsetenv("SORV_CAPTURE_GROUP_DIR");

    std::vector<fs::path> captures;
    for (const auto& entry : fs::directory_iterator(group + "/sorv-captures"))
        captures.push_back(entry.path());
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].extension(), ".caf");
    SF_INFO info{};
    SNDFILE* file = sf_open(captures[0].c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    EXPECT_EQ(info.channels, 2);
    EXPECT_NEAR(double(info.frames) / double(info.samplerate), 2.0, 0.3);
}

} // namespace
} // namespace sorv::capture::test
