// A cold start-recording's take is running when the program is asked to quit (SIGTERM), and a
// SIGKILL comes at a random moment of the quit: the next launch reports the take lost exactly
// when its audio never reached the disk. Each round is a new sketch, whose first take is all it
// has. bench/app/kill_during_quit.sh asks for many more rounds than the suite runs.
#include "store/sketches/sorv_store.h"
#include "store/sketches/take_saver.h"
#include "support/sorv_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

using namespace sorv;
using namespace sorv::test;

namespace {

int fromEnvironment(const char* name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

} // namespace

TEST(KillDuringQuit, ATakeKilledBeforeItReachedTheDiskIsReportedAndNoOtherIs)
{
    const int runs = fromEnvironment("SORV_KILL_QUIT_RUNS", 4);
    // The quit of a short take ends within about this long on an idle machine.
    std::uniform_int_distribution<int> delay(0, fromEnvironment("SORV_KILL_QUIT_MAX_MS", 800));
    std::mt19937 random(20261217);
    int killed = 0;
    int notOnDisk = 0;
    int reported = 0;
    int falseReports = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        TempDir dir;
        SorvProcess sorv(dir.path());
        ASSERT_TRUE(sorv.start({"--start-recording"})) << sorv.log().toStdString();
        ASSERT_TRUE(sorv.waitForEvent("engine.rec.first")) << sorv.log().toStdString();
        const int after = delay(random);
        killed += sorv.terminateThenKill(after) ? 1 : 0;

        // The next launch's load of what the program left.
        testing::internal::CaptureStdout();
        SorvStore store(sorv.sketchesPath(), nullptr);
        const std::string loaded = testing::internal::GetCapturedStdout();
        ASSERT_EQ(store.recordings().size(), 1u) << loaded << sorv.log().toStdString();
        const SorvRecording& sketch = store.recordings().front();
        const bool onDisk = sketch.lengthSamples > 0 && store.hasTapeFile(sketch.id);
        const bool lost = store.takeSaver().lost().contains(sketch.id);
        notOnDisk += onDisk ? 0 : 1;
        reported += lost && !onDisk ? 1 : 0;
        falseReports += lost && onDisk ? 1 : 0;
        EXPECT_NE(lost, onDisk) << "killed " << after << " ms after the quit was asked, the take is "
                                << (onDisk ? "on disk" : "not on disk") << "\n"
                                << loaded << sorv.log().toStdString();
    }
    std::printf("kills before the quit ended: %d of %d\n", killed, runs);
    std::printf("lost takes reported: %d of %d; takes reported lost that the disk holds: %d\n", reported, notOnDisk,
                falseReports);
}
