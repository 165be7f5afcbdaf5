// SorvAU as hosts see it: loaded from the build tree's bundle by our lilv host, and by the
// command-line hosts lv2info and lv2apply.
#include "lv2_test_host.h"

#include "support/child_ends_with_parent.h"
#include "support/realtime_watch.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorv::capture::test {
namespace {

namespace fs = std::filesystem;
using sorv::test::RealtimeCounts;
using sorv::test::RealtimeWatch;
using sorv::test::TempDir;

// A single frame, an odd count, a power of two, and one more than 4096. One full turn is 4417
// frames.
constexpr uint32_t kBlockSizes[] = {1, 63, 256, 4097};

// Deterministic, full-scale, different on each channel: a sine plus a little pseudo-noise.
std::vector<float> signal(size_t frames, int channel)
{
    std::vector<float> samples(frames);
    // Each channel starts from its own seed, and the sine's step differs too (0.031 and 0.048
    // radians a frame), so swapped channels can't pass for equal.
    uint32_t state = 12345u + uint32_t(channel) * 777u;
    for (size_t i = 0; i < frames; ++i) {
        // The unsigned product wraps at 32 bits, which is well defined, so the same channel gives
        // the same samples on every run.
        state = state * 1664525u + 1013904223u;
        // The shift leaves 24 bits, 0 to 16777215. Taking away 2^23 and dividing by it gives noise
        // from -1 up to just below 1.
        const float noise = float(int32_t(state >> 8) - (1 << 23)) / float(1 << 23);
        // The two parts add up to at most 0.9 either way.
        samples[i] = 0.7f * std::sin(float(i) * (0.031f + 0.017f * float(channel))) + 0.2f * noise;
    }
    return samples;
}

// Feeds `frames` of the two channels in the odd block sizes, in turn, and returns the output.
void feed(Lv2TestHost& host, const std::vector<float>& left, const std::vector<float>& right, size_t from,
          size_t frames, std::vector<float>& outLeft, std::vector<float>& outRight)
{
    size_t done = 0;
    // The turn starts from 0 on each call, so every call begins with a block of one frame.
    for (size_t turn = 0; done < frames; ++turn) {
        // The last block is cut to what remains. For 5000 frames the sizes are 1, 63, 256, 4097,
        // 1, 63, 256 and then 263 instead of 4097.
        const uint32_t n = uint32_t(std::min<size_t>(kBlockSizes[turn % 4], frames - done));
        // Input and output use the same offset, so the output can be compared with the input index
        // by index.
        host.process(left.data() + from + done, right.data() + from + done, outLeft.data() + from + done,
                     outRight.data() + from + done, n);
        done += n;
    }
}

// A folder that doesn't exist gives an empty list, so "nothing was written" holds whether or not
// the plug-in made the folder. The order is the directory's own.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (!fs::is_directory(folder))
        return names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// The parameter says who writes the capture: true for the host's LV2 worker, false for the
// plug-in's own thread. The variable is set in SetUp(), before the test body creates its host, and
// the temporary folder lives as long as the fixture.
class CaptureHostTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        group_ = dir_.str() + "/group";
        ::setenv("SORV_CAPTURE_GROUP_DIR", group_.c_str(), 1);
        captures_ = group_ + "/sorv-captures";
    }
    void TearDown() override { ::unsetenv("SORV_CAPTURE_GROUP_DIR"); }

    TempDir dir_;
    std::string group_;
    std::string captures_;
};

TEST(CaptureHost, ShowsItsMakerLicenceAndVersion)
{
    Lv2TestHost host({});
    ASSERT_NE(host.plugin(), nullptr);
    LilvWorld* world = host.world();
    // Gives the first value of a property as text, or an empty string if the plug-in has none.
    auto value = [&](const char* predicate) {
        LilvNode* property = lilv_new_uri(world, predicate);
        LilvNodes* values = lilv_plugin_get_value(host.plugin(), property);
        lilv_node_free(property);
        // The text is copied here because lilv's string belongs to the node, which is freed next.
        std::string text = values ? lilv_node_as_string(lilv_nodes_get_first(values)) : "";
        lilv_nodes_free(values);
        return text;
    };
    LilvNode* author = lilv_plugin_get_author_name(host.plugin());
    ASSERT_NE(author, nullptr) << "hosts would show the maker as unknown";
    EXPECT_STREQ(lilv_node_as_string(author), "Sorv");
    lilv_node_free(author);
    EXPECT_EQ(value("http://usefulinc.com/ns/doap#license"), "http://spdx.org/licenses/GPL-3.0-or-later");
    // The bundle's data must carry the version numbers this build was compiled with.
    EXPECT_EQ(value(LV2_CORE__minorVersion), std::to_string(SORV_VERSION_MINOR));
    EXPECT_EQ(value(LV2_CORE__microVersion), std::to_string(SORV_VERSION_PATCH));
}

TEST(CaptureHost, PassesAudioThroughBitForBitInOddBlockSizes)
{
    Lv2TestHost host({});
    ASSERT_TRUE(host.loaded());
    // Three full turns make 13251 frames. The last 17 are fed as a block of 1 and one of 16, so a
    // shortened block is covered too.
    const size_t frames = 3 * (1 + 63 + 256 + 4097) + 17;
    const auto left = signal(frames, 0), right = signal(frames, 1);
    std::vector<float> outLeft(frames), outRight(frames);
    feed(host, left, right, 0, frames, outLeft, outRight);
    // Bytes are compared, not values, because a float comparison would take -0 and +0 as equal.
    EXPECT_EQ(0, std::memcmp(left.data(), outLeft.data(), frames * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(right.data(), outRight.data(), frames * sizeof(float)));
    EXPECT_EQ(host.control("armed"), 0.0f);
    EXPECT_EQ(host.realtimeDeedsInRun(), RealtimeCounts{}) << "run() did " << host.realtimeDeedsInRun();
}

// Records exactly one second at 48 kHz in odd block sizes, sends it, and reads the capture back.
// Runs with the host's LV2 worker and with the plug-in's own writer thread.
TEST_P(CaptureHostTest, RecordsOneSecondAndSendsOneCaptureEqualToTheInput)
{
    const bool hostWorker = GetParam();
    Lv2TestHost host({48000, hostWorker, true});
    ASSERT_TRUE(host.loaded());
    // The folder is made ahead of the plug-in because inotify can only watch one that exists, and
    // the watch has to be in place before the send.
    ASSERT_TRUE(fs::create_directories(captures_));
    // Non-blocking, so that the read further down fails at once if nothing was logged instead of
    // hanging the test.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, captures_.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM),
              0);

    // The 5000 frames before the recording must not appear in the capture, nor the 1000 after it.
    const size_t second = 48000, lead = 5000;
    const auto left = signal(lead + second + 1000, 0), right = signal(lead + second + 1000, 1);
    std::vector<float> outLeft(left.size()), outRight(left.size());
    feed(host, left, right, 0, lead, outLeft, outRight);
    host.setControl("record", 1.0f);
    feed(host, left, right, lead, second, outLeft, outRight);
    // Record falls and send rises before the same block. The plug-in has to stop the take at that
    // block's start and send it from there; a frame more or less would break the count of 48000
    // below.
    host.setControl("record", 0.0f);
    host.setControl("send", 1.0f);
    feed(host, left, right, lead + second, 1000, outLeft, outRight);
    EXPECT_EQ(host.control("armed"), 0.0f);
    // 48000 frames at 48 kHz read as 1.0 on this port.
    EXPECT_NEAR(host.control("head"), 1.0f, 1e-6f);
    // The file is written outside run(), so the end of the send shows on the port only after
    // further blocks.
    ASSERT_TRUE(host.runUntil([&] { return host.control("sending") == 0.0f; }));
    EXPECT_EQ(host.control("send_result"), 1.0f);
    EXPECT_EQ(host.realtimeDeedsInRun(), RealtimeCounts{}) << "run() did " << host.realtimeDeedsInRun();

    const auto names = namesIn(captures_);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(Capture \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.\d{3}\.caf)")))
        << names[0];
    SF_INFO info{};
    SNDFILE* file = sf_open((captures_ + "/" + names[0]).c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_CAF | SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE);
    EXPECT_EQ(info.samplerate, 48000);
    ASSERT_EQ(info.channels, 2);
    ASSERT_EQ(info.frames, int64_t(second));
    std::vector<float> samples(second * 2);
    sf_readf_float(file, samples.data(), int64_t(second));
    sf_close(file);
    size_t mismatches = 0;
    // Frame i of the capture is input frame 5000 + i. Mismatches are summed and checked once, so a
    // broken capture gives one failure and not thousands.
    for (size_t i = 0; i < second; ++i)
        mismatches += samples[i * 2] != left[lead + i] || samples[i * 2 + 1] != right[lead + i];
    EXPECT_EQ(mismatches, 0u);

    // The final name only ever appears by the move of a file that was written and closed whole.
    char events[8192];
    // The send is over, so its events are already queued, and one read collects them.
    const ssize_t length = ::read(watch, events, sizeof events);
    ::close(watch);
    ASSERT_GT(length, 0);
    std::vector<std::string> log;
    for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + offset);
        // The length includes padding zeros after the name, so the name is taken as a C string.
        const std::string name = event->len ? event->name : "";
        // The watch asked for four kinds of event, so what is left after three tests is the move
        // to the final name.
        const char* kind = (event->mask & IN_CREATE) ? "create"
            : (event->mask & IN_CLOSE_WRITE)         ? "written"
            : (event->mask & IN_MOVED_FROM)          ? "from"
                                                     : "to";
        log.push_back(std::string(kind) + " " + name);
        // Records vary in size: a fixed header, then as many name bytes as len says.
        offset += ssize_t(sizeof(inotify_event) + event->len);
    }
    // Any write or create under the final name would add a line to the log and fail the
    // comparison.
    const std::vector<std::string> expected{"create " + names[0] + ".partial", "written " + names[0] + ".partial",
                                            "from " + names[0] + ".partial", "to " + names[0]};
    EXPECT_EQ(log, expected);
}

INSTANTIATE_TEST_SUITE_P(Writers, CaptureHostTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "HostWorker" : "OwnThread"; });

// A folder the plug-in may not write to: the send fails on the output port and leaves nothing.
// Root writes anywhere, so then the scenario runs in a child that gives up root first.
TEST(CaptureHost, ReadOnlyFolderReportsTheFailureAndLeavesNoPartialFile)
{
    // mkdtemp() writes the chosen name into its argument, so this has to be an array and not a
    // literal.
    char pattern[] = "/tmp/sorv-capture-ro-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string top = pattern;
    const std::string group = top + "/group";
    // mkdtemp() makes the folder private to its owner. The child that gives up root must be able
    // to pass through it.
    ASSERT_EQ(::chmod(top.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(group.c_str(), 0700), 0);
    // Both folders are made before write permission goes, so the plug-in finds its place and fails
    // only at writing the file.
    ASSERT_EQ(::mkdir((group + "/sorv-captures").c_str(), 0700), 0);
    ASSERT_EQ(::chmod((group + "/sorv-captures").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(group.c_str(), 0555), 0);

    // Answers with a number instead of using assertions, because it may run in a forked child
    // whose test failures would never reach this process. 10 means the plug-in didn't load, 11
    // that the send never ended, 12 that it ended with the wrong result.
    auto scenario = [&]() -> int {
        ::setenv("SORV_CAPTURE_GROUP_DIR", group.c_str(), 1);
        Lv2TestHost host({48000, false, true});
        if (!host.loaded())
            return 10;
        std::vector<float> audio(4800, 0.25f), out(4800);
        host.setControl("record", 1.0f);
        host.process(audio.data(), audio.data(), out.data(), out.data(), 4800);
        host.setControl("record", 0.0f);
        host.setControl("send", 1.0f);
        // A short block with record down and send up: this is where the plug-in sees the request.
        host.process(audio.data(), audio.data(), out.data(), out.data(), 64);
        if (!host.runUntil([&] { return host.control("sending") == 0.0f; }))
            return 11;
        // The port shows -1 for a failed send, 1 for a capture written and 0 when nothing was
        // sent.
        return host.control("send_result") == -1.0f ? 0 : 12;
    };

    int status = -1;
    if (::geteuid() != 0) {
        status = scenario();
    } else {
        // Taken before the fork, since getpid() in the child would give the child's own number.
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves by _exit() on each path, so it never returns into the test runner and
        // runs none of the parent's exit handlers.
        if (child == 0) {
            // The group goes first: once the user is no longer root, changing the group is
            // refused.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(20);
            // Asked after the change of user, which would clear it: the child ends with the test.
            sorv::test::endWithParent(parent);
            ::_exit(scenario());
        }
        int waitStatus = 0;
        ASSERT_EQ(::waitpid(child, &waitStatus, 0), child);
        // 30 stands for a child ended by a signal, 20 for one that couldn't change its user.
        status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 30;
    }
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(namesIn(group + "/sorv-captures").empty());
    ::chmod(group.c_str(), 0700);
    ::chmod((group + "/sorv-captures").c_str(), 0700);
    // Removing an entry needs write permission on its folder, so the modes are restored before
    // this.
    fs::remove_all(top);
}

// Follows clear through four situations: raised while armed, held high after disarming, lowered,
// and raised again. Only the last may schedule a worker job. In this mode the test runs the jobs
// itself, so runWorkerJobs() also tells how many were scheduled.
TEST(CaptureHost, TriggersActOnTheirRiseAndClearEmptiesTheTape)
{
    TempDir dir;
    ::setenv("SORV_CAPTURE_GROUP_DIR", (dir.str() + "/group").c_str(), 1);
    Lv2TestHost host({44100, true, true});
    ASSERT_TRUE(host.loaded());
    std::vector<float> audio(1000, 0.5f), out(1000);
    host.setControl("record", 1.0f);
    host.process(audio.data(), audio.data(), out.data(), out.data(), 1000);
    host.setControl("clear", 1.0f);
    host.process(audio.data(), audio.data(), out.data(), out.data(), 10);
    EXPECT_EQ(host.runWorkerJobs(), 0) << "no clear while armed";
    host.setControl("record", 0.0f);
    host.process(audio.data(), audio.data(), out.data(), out.data(), 10);
    EXPECT_EQ(host.runWorkerJobs(), 0) << "clear still held high is no new request";
    host.setControl("clear", 0.0f);
    // A block with clear low is needed in between, as the plug-in sees the ports only when it is
    // run.
    host.process(audio.data(), audio.data(), out.data(), out.data(), 10);
    host.setControl("clear", 1.0f);
    host.process(audio.data(), audio.data(), out.data(), out.data(), 10);
    EXPECT_EQ(host.runWorkerJobs(), 1);
    // One more block after the job, so that run() can put the emptied tape's position on the port.
    host.process(audio.data(), audio.data(), out.data(), out.data(), 10);
    EXPECT_EQ(host.control("head"), 0.0f);
    host.setControl("send", 1.0f);
    host.process(audio.data(), audio.data(), out.data(), out.data(), 10);
    EXPECT_EQ(host.runWorkerJobs(), 0) << "nothing to send after a clear";
    EXPECT_EQ(host.control("send_result"), 0.0f);
    EXPECT_TRUE(namesIn(dir.str() + "/group/sorv-captures").empty());
    EXPECT_EQ(host.realtimeDeedsInRun(), RealtimeCounts{}) << "run() did " << host.realtimeDeedsInRun();
    ::unsetenv("SORV_CAPTURE_GROUP_DIR");
}

// The test decides when the export runs: the job waits until runWorkerJobs() is called, so the
// plug-in is surely still sending when record rises.
TEST(CaptureHost, ArmRefusedDuringASendStaysRefusedUntilRecordChangesAgain)
{
    TempDir dir;
    ::setenv("SORV_CAPTURE_GROUP_DIR", (dir.str() + "/group").c_str(), 1);
    Lv2TestHost host({48000, true, true});
    ASSERT_TRUE(host.loaded());
    std::vector<float> audio(512, 0.5f), out(512);
    auto block = [&] { host.process(audio.data(), audio.data(), out.data(), out.data(), 512); };
    host.setControl("record", 1.0f);
    block();
    host.setControl("record", 0.0f);
    host.setControl("send", 1.0f);
    block();
    EXPECT_EQ(host.control("sending"), 1.0f);
    host.setControl("record", 1.0f);
    block();
    EXPECT_EQ(host.control("armed"), 0.0f) << "no arming while the export may read the tape";
    EXPECT_EQ(host.runWorkerJobs(), 1);
    // The finished job reaches the output ports in the next block. Record is still high here,
    // which is what makes the refusal below worth checking.
    block();
    EXPECT_EQ(host.control("sending"), 0.0f);
    EXPECT_EQ(host.control("send_result"), 1.0f);
    EXPECT_EQ(host.control("armed"), 0.0f) << "a refused request does not come back by itself";
    // Record goes low for one block so that the next 1 is a new rise.
    host.setControl("record", 0.0f);
    block();
    host.setControl("record", 1.0f);
    block();
    EXPECT_EQ(host.control("armed"), 1.0f);
    ::unsetenv("SORV_CAPTURE_GROUP_DIR");
}

TEST(CaptureHost, UnusableSampleRateIsLoggedAndRefused)
{
    // A rate of 0 must make the plug-in refuse to start, with one line in the host's log that
    // names the reason.
    Lv2TestHost host({0.0, false, true});
    EXPECT_FALSE(host.loaded());
    ASSERT_EQ(host.logLines().size(), 1u);
    EXPECT_NE(host.logLines()[0].find("http://lv2plug.in/ns/ext/log#Error"), std::string::npos);
    EXPECT_NE(host.logLines()[0].find("sample rate"), std::string::npos);
}

// The plug-in is a library the host loads: its own calls must reach the watch's allocator and
// lock functions, or run()'s check above would pass whatever run() did.
TEST(CaptureHost, TheWatchSeesThePluginsOwnCalls)
{
    if (!RealtimeWatch::available())
        GTEST_SKIP() << "counting needs the plain build: a sanitizer's runtime owns malloc and the locks";
    // The library is loaded before the counting starts, so lilv's own allocations for loading it
    // stay out of the count.
    Lv2TestHost host({});
    ASSERT_TRUE(host.loaded());
    const LV2_Descriptor* descriptor = lilv_instance_get_descriptor(host.instance());
    // LV2 feature lists end with a null pointer; this one is empty, so the plug-in has to start
    // without any host feature.
    const LV2_Feature* const noFeatures[] = {nullptr};
    RealtimeWatch::begin();
    LV2_Handle another = descriptor->instantiate(descriptor, 48000.0, Lv2TestHost::bundleDir().c_str(), noFeatures);
    // The counting ends before the assertions, whose own allocations would otherwise count as the
    // plug-in's.
    const RealtimeCounts seen = RealtimeWatch::end();
    ASSERT_NE(another, nullptr);
    descriptor->cleanup(another);
    EXPECT_GT(seen.allocations, 0) << "the plug-in's instantiate() allocates its unit and tape";
}

// Command-line hosts load the plug-in on their own; a sanitizer build of it can't be loaded there.
std::string runCommand(const std::string& command, int* exitCode)
{
    // The number handed back is the wait status from pclose(), which is 0 only for a clean exit.
    // If the pipe can't be opened it stays untouched, so the callers' starting value of -1 still
    // reads as a failure.
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char chunk[4096];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
        output.append(chunk, n);
    *exitCode = ::pclose(pipe);
    return output;
}

bool externalHostsUsable()
{
#if defined(SORV_SANITIZER_BUILD)
    return false;
#else
    return true;
#endif
}

TEST(CaptureRealHosts, Lv2infoListsThePorts)
{
    if (!externalHostsUsable())
        GTEST_SKIP() << "sanitizer build";
    int code = -1;
    // LV2_PATH names only the build's bundle folder, so a copy installed on the machine isn't
    // tested by mistake. Error output is merged in to show up in a failure message.
    const std::string output =
        runCommand("LV2_PATH='" + std::string(SORV_CAPTURE_LV2_DIR) + "' lv2info urn:sorv:SorvAU 2>&1", &code);
    ASSERT_EQ(code, 0) << output;
    // The line end is part of the search, as "send" would otherwise be found in "sending" and
    // "send_result".
    for (const char* symbol : {"in_left", "in_right", "out_left", "out_right", "record", "send", "clear", "armed",
                               "sending", "send_result", "head"})
        EXPECT_NE(output.find(std::string("Symbol:      ") + symbol + "\n"), std::string::npos) << symbol;
    EXPECT_NE(output.find("Name:        Record"), std::string::npos);
    EXPECT_EQ(output.find("Required Features"), std::string::npos) << "every host can load it";
}

TEST(CaptureRealHosts, Lv2applyPassesAudioThroughUnchanged)
{
    if (!externalHostsUsable())
        GTEST_SKIP() << "sanitizer build";
    TempDir dir;
    const std::string in = dir.str() + "/in.wav", out = dir.str() + "/out.wav";
    const size_t frames = 30'000;
    const auto left = signal(frames, 0), right = signal(frames, 1);
    std::vector<float> interleaved(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        interleaved[i * 2] = left[i], interleaved[i * 2 + 1] = right[i];
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    // A float file keeps the samples as they are. Integer samples would be rounded, and the exact
    // comparison at the end would fail.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(in.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    sf_writef_float(file, interleaved.data(), int64_t(frames));
    // Closing completes the file, so this has to happen before lv2apply opens it.
    sf_close(file);

    int code = -1;
    const std::string output = runCommand("LV2_PATH='" + std::string(SORV_CAPTURE_LV2_DIR) + "' lv2apply -i '" + in +
                                              "' -o '" + out + "' urn:sorv:SorvAU 2>&1",
                                          &code);
    ASSERT_EQ(code, 0) << output;
    // libsndfile wants the format field to be zero when a file is opened for reading.
    SF_INFO outInfo{};
    file = sf_open(out.c_str(), SFM_READ, &outInfo);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(outInfo.frames, int64_t(frames));
    ASSERT_EQ(outInfo.channels, 2);
    std::vector<float> result(frames * 2);
    sf_readf_float(file, result.data(), int64_t(frames));
    sf_close(file);
    EXPECT_EQ(result, interleaved);
}

} // namespace
} // namespace sorv::capture::test
