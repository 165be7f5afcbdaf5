// A call put off to the next turn: the requests of one turn are one call, made at the next turn
// and not before; a request made during the call gets a turn of its own; a call pending when its
// object goes away is never made.
#include "kit/later_call.h"
#include "support/patience.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace sorv;

namespace {

// Returns once every call queued before it has been made: the event loop keeps the order of
// queued calls.
void finishQueuedCalls()
{
    bool reached = false;
    QObject marker;
    QMetaObject::invokeMethod(&marker, [&reached] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&reached] { return reached; }, test::kPatienceMs));
}

} // namespace

TEST(LaterCall, TheRequestsOfOneTurnAreOneCallAtTheNextTurn)
{
    LaterCall call;
    QSignalSpy due(&call, &LaterCall::due);
    call.request();
    call.request();
    call.request();
    EXPECT_EQ(due.count(), 0) << "the call is made at the next turn, not within the request";
    finishQueuedCalls();
    EXPECT_EQ(due.count(), 1);

    // A later turn's request is a call of its own.
    call.request();
    finishQueuedCalls();
    EXPECT_EQ(due.count(), 2);
}

TEST(LaterCall, ARequestMadeDuringTheCallGetsTheNextTurn)
{
    LaterCall call;
    int made = 0;
    QObject::connect(&call, &LaterCall::due, [&] {
        if (++made == 1)
            call.request();
    });
    call.request();
    ASSERT_TRUE(QTest::qWaitFor([&made] { return made == 2; }, test::kPatienceMs));
}

TEST(LaterCall, ACallPendingWhenItsObjectGoesIsNeverMade)
{
    auto call = std::make_unique<LaterCall>();
    bool made = false;
    QObject::connect(call.get(), &LaterCall::due, [&made] { made = true; });
    call->request();
    call.reset();
    finishQueuedCalls();
    EXPECT_FALSE(made);
}
