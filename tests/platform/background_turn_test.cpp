// A BackgroundTurn's workers run at the idle priorities until the turn closes, which lifts each
// back to what it had, or until they stop working for it, which gives them back theirs too; a
// thread that has stopped working for the turn is never touched again (its id may by then be
// another thread's), and a worker that comes after the close is left as it is.
#include "platform/threads/background_turn.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace sorv;

namespace {

struct Priority {
    int policy = -1;
    long io = -1;
    bool operator==(const Priority&) const = default;
};

Priority current()
{
    constexpr int kIoprioWhoProcess = 1;
    return {::sched_getscheduler(0), ::syscall(SYS_ioprio_get, kIoprioWhoProcess, 0)};
}

constexpr long kIdleIoClass = 3;

bool idle(const Priority& p)
{
    return p.policy == SCHED_IDLE && p.io >> 13 == kIdleIoClass;
}

} // namespace

TEST(BackgroundTurn, CloseLiftsItsWorkersBackAndNoOtherThread)
{
    BackgroundTurn turn;
    turn.hold(1, true);
    const Priority normal = current();

    std::promise<void> working, formerLeft, closed;
    std::shared_future<void> afterClose = closed.get_future().share();
    std::promise<Priority> workerAfter, formerBack;
    std::promise<int> formerPolicyAfter;
    std::thread worker([&] {
        const BackgroundTurn::Worker w(turn);
        EXPECT_TRUE(idle(current()));
        working.set_value();
        EXPECT_FALSE(turn.pass());
        workerAfter.set_value(current());
    });
    std::thread former([&] {
        {
            const BackgroundTurn::Worker w(turn);
        }
        formerBack.set_value(current());
        // Lowered since by something else: the close must leave it so.
        const sched_param none{};
        EXPECT_EQ(::sched_setscheduler(0, SCHED_IDLE, &none), 0);
        formerLeft.set_value();
        afterClose.wait();
        formerPolicyAfter.set_value(::sched_getscheduler(0));
    });
    working.get_future().wait();
    formerLeft.get_future().wait();
    const bool lifted = turn.close();
    closed.set_value();
    const Priority worked = workerAfter.get_future().get();
    const Priority left = formerBack.get_future().get();
    const int leftAfterClose = formerPolicyAfter.get_future().get();
    worker.join();
    former.join();

    if (lifted) {
        EXPECT_EQ(worked, normal);
        EXPECT_EQ(left, normal);
    } else {
        std::printf("the system refused to lift the worker (no CAP_SYS_NICE, RLIMIT_NICE too low)\n");
    }
    EXPECT_EQ(leftAfterClose, SCHED_IDLE) << "a thread no longer working for the turn was changed";

    std::thread late([&] {
        const BackgroundTurn::Worker w(turn);
        EXPECT_EQ(current(), normal);
    });
    late.join();
}

// A worker's rest between pieces of its work ends at once when the turn closes (a quit never
// waits out a rest), and a rest on a closed turn doesn't wait at all.
TEST(BackgroundTurn, ARestEndsWhenTheTurnCloses)
{
    BackgroundTurn turn;
    std::promise<void> resting;
    auto rested = std::async(std::launch::async, [&] {
        resting.set_value();
        return turn.rest(std::chrono::hours(1));
    });
    resting.get_future().wait();
    turn.close();
    ASSERT_EQ(rested.wait_for(std::chrono::minutes(2)), std::future_status::ready);
    EXPECT_FALSE(rested.get());
    EXPECT_FALSE(turn.rest(std::chrono::hours(1)));
}

TEST(BackgroundTurn, ARestOnAnOpenTurnLastsItsPauseAndGoesOn)
{
    BackgroundTurn turn;
    EXPECT_TRUE(turn.rest(std::chrono::nanoseconds(0)));
    EXPECT_TRUE(turn.rest(std::chrono::milliseconds(1)));
}
