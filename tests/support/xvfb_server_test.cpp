// The Xvfb server a test starts ends with the test even when the test aborts and no destructor
// stops it (left behind, it would keep its display for good). The test starts it and aborts in a
// child (support/child_part.h).

#include "support/child_part.h"
#include "support/missing_server.h"
#include "support/patience.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace sorv::test {

TEST(XvfbServer, AServerStartedByATestThatAbortsEndsWithIt)
{
    if (!XvfbServer::installed())
        SORV_MISSING_TOOL("Xvfb is not installed");
    QProcess child;
    startChild(child, "abort", "XvfbServerChild.StartsAServerThenAborts", {});
    QString output;
    const pid_t server = serverLeftByAbortedChild(child, output, kPatienceMs);
    ASSERT_NE(server, 0) << output.toStdString();
    EXPECT_TRUE(endsByItself(server, "Xvfb", kPatienceMs))
        << "Xvfb (pid " << server << ") outlived the test that started it";
}

// The child's part: starts a server, says its PID, then aborts.
TEST(XvfbServerChild, StartsAServerThenAborts)
{
    if (!isChild("abort"))
        GTEST_SKIP() << "runs in XvfbServer's child";
    XvfbServer server;
    ASSERT_FALSE(server.display().empty());
    std::printf("server pid: %d\n", int(server.pid()));
    std::fflush(stdout);
    std::abort();
}

} // namespace sorv::test
