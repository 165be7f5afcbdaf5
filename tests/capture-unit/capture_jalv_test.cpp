// SorvAU in a real host on the JACK dummy server: jalv, driven through its console commands.
// The recording length is measured on the plug-in's own head output, not on the wall clock, so a
// slow machine doesn't change what is recorded.
#include "jalv_process.h"
#include "support/missing_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace sorv::capture::test {
namespace {

namespace fs = std::filesystem;

TEST(CaptureJalv, RecordsTwoSecondsOnTheJackDummyServerAndSends)
{
    if (!std::getenv("JACK_DEFAULT_SERVER"))
        SORV_MISSING_SERVER("no JACK server (scripts/rigs/10-jack.sh starts one)");
#if defined(SORV_SANITIZER_BUILD)
    GTEST_SKIP() << "jalv can't load a sanitizer build of the plug-in";
#endif
    sorv::test::TempDir dir;
    const std::string group = dir.str() + "/group";
    ::setenv("SORV_CAPTURE_GROUP_DIR", group.c_str(), 1);
    double stoppedAt = 0;
    {
        JalvProcess jalv("sorv-capture-test-" + std::to_string(::getpid()), SORV_CAPTURE_LV2_DIR);
        ASSERT_TRUE(jalv.started());
        jalv.command("record = 1");
        ASSERT_TRUE(jalv.monitorUntil([&] { return jalv.lastValue("head") >= 2.0; }, 120.0)) << jalv.output();
        // Stopped as soon as the test saw two seconds; a busy machine sees it later, and the take
        // ends where the head stood then.
        jalv.command("record = 0");
        ASSERT_TRUE(jalv.monitorUntil([&] { return jalv.lastValue("armed") == 0.0; }, 60.0)) << jalv.output();
        stoppedAt = jalv.lastValue("head");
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
    EXPECT_GE(stoppedAt, 2.0);
    EXPECT_NEAR(double(info.frames) / double(info.samplerate), stoppedAt, 0.05);
}

} // namespace
} // namespace sorv::capture::test
