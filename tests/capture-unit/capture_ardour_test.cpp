// SorvAU in a real DAW: Ardour's headless Lua session with its Dummy backend (no JACK, no sound
// card) runs ardour_session.lua: two stereo tracks with the plug-in, two seconds recorded on
// both, both sent at once, the session saved and then reopened in a fresh Ardour.
#include "support/child_ends_with_parent.h"
#include "support/missing_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

constexpr const char* kArdour = "ardour7-lua";
constexpr double kRate = 48000.0;

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (end > start && ::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

struct ArdourRun {
    bool finished = false; // exited within the time limit
    int exitCode = -1;
    std::string output;
    bool has(const std::string& line) const { return output.find(line + "\n") != std::string::npos; }
};

// Runs the script in ardour7-lua with `env` added, in a process group of its own so that a run
// that hangs is stopped with everything it started. Ardour also ends when the test does, even by
// an abort.
ArdourRun runArdour(const std::map<std::string, std::string>& env, double seconds)
{
    ArdourRun run;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    const std::string script = std::string(SORV_SOURCE_DIR_FOR_ARDOUR) + "/tests/capture-unit/ardour_session.lua";
    const pid_t pid = sorv::test::forkEndingWithCaller();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::execlp(kArdour, kArdour, script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    pollfd fd{out[0], POLLIN, 0};
    int status = 0;
    while (Clock::now() < until) {
        if (::poll(&fd, 1, 50) > 0) {
            char chunk[4096];
            const ssize_t n = ::read(out[0], chunk, sizeof chunk);
            if (n > 0)
                run.output.append(chunk, size_t(n));
        }
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            run.finished = true;
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
    }
    if (!run.finished) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(out[0]);
    return run;
}

::testing::AssertionResult completed(const ArdourRun& run)
{
    if (!run.finished)
        return ::testing::AssertionFailure() << "Ardour hung:\n" << run.output;
    if (run.exitCode != 0 || !run.has("result done"))
        return ::testing::AssertionFailure() << "exit code " << run.exitCode << ":\n" << run.output;
    return ::testing::AssertionSuccess();
}

struct Capture {
    fs::path path;
    SF_INFO info{};
    double rms[2] = {0, 0};
    double seconds() const { return double(info.frames) / double(info.samplerate); }
};

std::vector<Capture> capturesIn(const fs::path& folder)
{
    std::vector<Capture> captures;
    if (!fs::is_directory(folder))
        return captures;
    for (const auto& entry : fs::directory_iterator(folder)) {
        Capture capture;
        capture.path = entry.path();
        if (SNDFILE* file = sf_open(capture.path.c_str(), SFM_READ, &capture.info)) {
            std::vector<float> samples(size_t(capture.info.frames) * size_t(capture.info.channels));
            sf_readf_float(file, samples.data(), capture.info.frames);
            sf_close(file);
            for (int c = 0; c < std::min(capture.info.channels, 2); ++c) {
                double sum = 0;
                for (size_t i = size_t(c); i < samples.size(); i += size_t(capture.info.channels))
                    sum += double(samples[i]) * samples[i];
                capture.rms[c] = std::sqrt(sum / double(std::max<sf_count_t>(capture.info.frames, 1)));
            }
        }
        captures.push_back(capture);
    }
    std::sort(captures.begin(), captures.end(), [](auto& a, auto& b) { return a.path < b.path; });
    return captures;
}

// A stereo CAF at the session's rate with the Dummy backend's sines (-18 dBFS) on both channels.
void expectSoundingCapture(const Capture& capture)
{
    EXPECT_EQ(capture.path.extension(), ".caf") << capture.path;
    EXPECT_EQ(capture.info.format, SF_FORMAT_CAF | SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE) << capture.path;
    EXPECT_EQ(capture.info.channels, 2) << capture.path;
    EXPECT_EQ(capture.info.samplerate, int(kRate)) << capture.path;
    EXPECT_GT(capture.rms[0], 0.01) << capture.path;
    EXPECT_GT(capture.rms[1], 0.01) << capture.path;
}

TEST(CaptureArdour, TwoTracksRecordAndSendInOneCycleAndTheSessionReloadsWithThePlugin)
{
#if defined(SORV_SANITIZER_BUILD)
    GTEST_SKIP() << "Ardour can't load a sanitizer build of the plug-in";
#endif
    if (!onPath(kArdour))
        SORV_MISSING_TOOL(std::string(kArdour) + " is missing (Debian package ardour, see scripts/deps/tests-daw.txt)");
    sorv::test::TempDir dir;
    const fs::path root = dir.str();
    // Ardour hides its Dummy backend unless told otherwise; its settings stay in the test's folder.
    fs::create_directories(root / "config/ardour7");
    std::ofstream(root / "config/ardour7/config") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                     "<Ardour><Config>"
                                                     "<Option name=\"hide-dummy-backend\" value=\"0\"/>"
                                                     "</Config></Ardour>\n";
    const fs::path captures = root / "group/sorv-captures";
    std::map<std::string, std::string> env{
        {"HOME", (root / "home").string()},
        {"XDG_CONFIG_HOME", (root / "config").string()},
        {"XDG_CACHE_HOME", (root / "cache").string()},
        {"XDG_DATA_HOME", (root / "data").string()},
        {"LV2_PATH", SORV_CAPTURE_LV2_DIR},
        {"SORV_CAPTURE_GROUP_DIR", (root / "group").string()},
        {"SORV_ARDOUR_SESSION", (root / "session").string()},
    };

    env["SORV_ARDOUR_PHASE"] = "record";
    const ArdourRun recorded = runArdour(env, 120.0);
    ASSERT_TRUE(completed(recorded));
    EXPECT_TRUE(recorded.has("result maker Sorv")) << recorded.output;

    const std::vector<Capture> sent = capturesIn(captures);
    ASSERT_EQ(sent.size(), 2u) << "both sends land, and no .partial is left\n" << recorded.output;
    // Two seconds on the transport, and at most what it ran until the script stopped the takes
    // (later than that on a busy machine), each give or take a block.
    const std::size_t at = recorded.output.find("result recorded_frames ");
    ASSERT_NE(at, std::string::npos) << recorded.output;
    const double ranSeconds = std::atof(recorded.output.c_str() + at + 23) / kRate;
    for (const Capture& capture : sent) {
        expectSoundingCapture(capture);
        EXPECT_GT(capture.seconds(), 2.0 - 0.1) << capture.path;
        EXPECT_LT(capture.seconds(), ranSeconds + 0.1) << capture.path;
    }

    env["SORV_ARDOUR_PHASE"] = "reload";
    const ArdourRun reloaded = runArdour(env, 120.0);
    ASSERT_TRUE(completed(reloaded));
    EXPECT_TRUE(reloaded.has("result reloaded_plugins 2")) << reloaded.output;
    EXPECT_TRUE(reloaded.has("result reloaded Take 1 parameters=11 active=true record=0 send=0")) << reloaded.output;
    EXPECT_TRUE(reloaded.has("result reloaded Take 2 parameters=11 active=true record=1 send=0")) << reloaded.output;

    // The second track's plug-in came back armed and recorded from the moment it was loaded.
    const std::vector<Capture> all = capturesIn(captures);
    ASSERT_EQ(all.size(), 3u) << reloaded.output;
    for (const Capture& capture : all) {
        if (std::find_if(sent.begin(), sent.end(), [&](auto& s) { return s.path == capture.path; }) != sent.end())
            continue;
        expectSoundingCapture(capture);
        EXPECT_GE(capture.seconds(), 0.5) << capture.path;
    }
}

} // namespace
} // namespace sorv::capture::test
