#include "platform/base/wake_event.h"
#include "support/patience.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace sorv {
namespace {

// Wake-ups sent from another thread while the owner is busy arrive on the owner's thread, as one.
TEST(WakeEvent, WakeUpsFromAnotherThreadReachTheOwnerCoalesced)
{
    int calls = 0;
    QThread* calledOn = nullptr;
    WakeEvent wake([&] {
        ++calls;
        calledOn = QThread::currentThread();
    });
    std::thread sender([&] {
        for (int i = 0; i < 5; ++i)
            wake.notify();
    });
    sender.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, sorv::test::kPatienceMs));
    // All five were sent before the owner ran: however many turns of its event loop follow (each
    // looks at the descriptor again), that one call read them all.
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(calledOn, QCoreApplication::instance()->thread());

    wake.notify();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 2; }, sorv::test::kPatienceMs));
}

} // namespace
} // namespace sorv
