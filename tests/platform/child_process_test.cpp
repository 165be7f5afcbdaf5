#include "platform/base/child_process.h"
#include "support/patience.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace sorv {
namespace {

// A descriptor the way libjack leaves its sockets: inheritable, at a number of its own.
struct InheritableDescriptor {
    static constexpr int kNumber = 77;
    InheritableDescriptor()
    {
        int ends[2];
        if (::pipe(ends) == 0) {
            ok = ::dup2(ends[1], kNumber) == kNumber;
            ::close(ends[0]);
            ::close(ends[1]);
        }
    }
    ~InheritableDescriptor() { ::close(kNumber); }
    bool ok = false;
};

// What the started shell holds at that number: "held" or "clean".
QString seenByChild(const std::function<void(QProcess&)>& prepare)
{
    QProcess shell;
    if (prepare)
        prepare(shell);
    shell.start("/bin/sh", {"-c", QString("[ -e /proc/$$/fd/%1 ] && echo held || echo clean").arg(InheritableDescriptor::kNumber)});
    if (!shell.waitForFinished(test::kPatienceMs))
        return "no answer";
    return QString::fromLatin1(shell.readAllStandardOutput().trimmed());
}

TEST(ChildProcess, AStartedProgramGetsTheStandardStreamsAndNothingElse)
{
    InheritableDescriptor descriptor;
    ASSERT_TRUE(descriptor.ok);
    ASSERT_EQ(seenByChild({}), "held") << "a plain start passes it on, so the check below means something";
    for (const ChildLifetime lifetime : {ChildLifetime::mayOutliveTheApp, ChildLifetime::endsWithTheApp}) {
        SCOPED_TRACE(int(lifetime));
        EXPECT_EQ(seenByChild([&](QProcess& p) { startWithStandardStreamsOnly(p, lifetime); }), "clean");
        // The app keeps its own: only the child's copy went.
        EXPECT_GE(::fcntl(InheritableDescriptor::kNumber, F_GETFD), 0);
        EXPECT_EQ(::fcntl(InheritableDescriptor::kNumber, F_GETFD) & FD_CLOEXEC, 0);
    }
}

TEST(ChildProcess, AProgramThatCantStartIsStillSaidSo)
{
    QProcess missing;
    startWithStandardStreamsOnly(missing, ChildLifetime::endsWithTheApp);
    missing.start("/nonexistent/sorv-helper", {});
    EXPECT_FALSE(missing.waitForStarted(test::kPatienceMs));
    EXPECT_EQ(missing.error(), QProcess::FailedToStart);
}

} // namespace
} // namespace sorv
