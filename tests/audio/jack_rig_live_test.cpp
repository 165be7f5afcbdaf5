// Live: the JACK rig the live tests stand on. Probes of two servers at once, by two processes,
// are all taken; a server that a test started ends with the test even when the test aborts, and
// leaves no semaphore files of clients still open on it.
// Each case runs part of itself in a child (child_part.h).

#include "support/child_part.h"
#include "event_wait.h"
#include "jack_rig.h"
#include "jack_server_places.h"
#include "support/live_jack.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

using namespace sorv::test;

namespace {

constexpr const char* kServerVariable = "SORV_JACK_RIG_SERVER";
constexpr int kProbes = 150;

using JackRigLive = LiveJackTest;

} // namespace

// Two processes probe two servers at once, as two live tests do when a stage starts: every probe
// is taken (libjack's client sockets are named after the client alone, whatever the server).
TEST_F(JackRigLive, ProbesOfTwoServersAtOnceByTwoProcessesAreAllTaken)
{
    JackServer other("sorv-rig-other-" + std::to_string(::getpid()));
    ASSERT_TRUE(other.start()) << other.failure();
    QProcess child;
    startChild(child, "probe", "JackRigChild.ProbesTheServerItIsTold", {{kServerVariable, other.name()}});
    ASSERT_TRUE(child.waitForStarted(kPatienceMs));
    int probes = 0;
    std::string refusals;
    while (child.state() != QProcess::NotRunning) {
        ++probes;
        if (const std::string refused = probeServer(serverName()); !refused.empty())
            refusals += "\n  " + refused;
        child.waitForFinished(0);
    }
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(refusals, "") << "of " << probes << " probes of " << serverName();
}

// What the tests read of JACK's machine-wide table of servers (to wait for a free place) is what
// jackd writes there: a server started here holds a place under its name and pid, and leaves it
// as it stops.
TEST_F(JackRigLive, TheTableOfServersShowsAServerWhileItRuns)
{
    JackServer server("sorv-rig-place-" + std::to_string(::getpid()));
    ASSERT_TRUE(server.start()) << server.failure();
    const std::string entry = server.name() + " (pid " + std::to_string(server.pid()) + ")";
    const auto holds = [&] {
        const std::vector<std::string> holders = readJackServerPlaces().holders;
        return std::find(holders.begin(), holders.end(), entry) != holders.end();
    };
    const JackServerPlaces running = readJackServerPlaces();
    EXPECT_TRUE(holds()) << "not among the holders of JACK's table: " << entry;
    EXPECT_EQ(running.free, JackServerPlaces::kTotal - int(running.holders.size()));
    server.kill();
    EXPECT_FALSE(holds()) << entry << " kept its place after it stopped";
}

// The child's part: probes the server it is told, each probe refused a failure of its own.
TEST(JackRigChild, ProbesTheServerItIsTold)
{
    if (!isChild("probe"))
        GTEST_SKIP() << "runs in JackRigLive's child";
    const std::string server = childValue(kServerVariable);
    for (int i = 0; i < kProbes; ++i) {
        const std::string refused = probeServer(server);
        EXPECT_EQ(refused, "") << "probe " << i << " of " << server;
    }
}

// A test that aborts never reaches the destructor that stops its server: the server ends with it.
TEST_F(JackRigLive, AServerStartedByATestThatAbortsEndsWithIt)
{
    const std::string name = "sorv-rig-orphan-" + std::to_string(::getpid());
    QProcess child;
    startChild(child, "abort", "JackRigChild.StartsAServerThenAborts", {{kServerVariable, name}});
    QString output;
    const pid_t server = serverLeftByAbortedChild(child, output, kPatienceMs);
    ASSERT_NE(server, 0) << output.toStdString();
    EXPECT_TRUE(endsByItself(server, "jackd", kPatienceMs))
        << "jackd " << name << " (pid " << server << ") outlived the test that started it";
}

// The child's part: starts a server of the name it is told, says its PID, then aborts.
TEST(JackRigChild, StartsAServerThenAborts)
{
    if (!isChild("abort"))
        GTEST_SKIP() << "runs in JackRigLive's child";
    JackServer server(childValue(kServerVariable));
    ASSERT_TRUE(server.start()) << server.failure();
    std::printf("server pid: %d\n", int(server.pid()));
    std::fflush(stdout);
    std::abort();
}

// jackd stopped before its clients close leaves their semaphore files in /dev/shm; a stopped
// server's are removed with it.
TEST_F(JackRigLive, AServerStoppedWhileAClientIsOpenLeavesNoSemaphoreFiles)
{
    JackServer server("sorv-rig-sems-" + std::to_string(::getpid()));
    ASSERT_TRUE(server.start()) << server.failure();
    JackTestClient client(server.name(), 0.1);
    ASSERT_TRUE(client.ok());
    ASSERT_FALSE(clientSemaphores(server.name()).empty()) << "jackd keeps its clients' semaphores in /dev/shm";
    server.kill();
    EXPECT_EQ(clientSemaphores(server.name()), std::vector<std::string>{});
}
