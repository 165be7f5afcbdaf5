#include "platform/single_instance.h"

#include "support/sorv_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>

#include <atomic>
#include <thread>

using namespace sorv;

namespace {

const QSet<QByteArray> kRequests{"activate", "start-recording"};

// Sends from another thread (the sender blocks) while this thread serves the listener.
bool sendWhileServing(const QString& path, const QByteArray& raw, QByteArray* answer = nullptr)
{
    std::atomic<bool> done = false;
    QByteArray got;
    std::thread sender([&] {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(2000)) {
            socket.write(raw);
            socket.waitForBytesWritten(2000);
            while (socket.waitForReadyRead(3000))
                got += socket.readAll();
        }
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    if (answer)
        *answer = got;
    return got == "ok\n";
}

} // namespace

TEST(SingleInstance, AcceptsOnlyTheExactRequests)
{
    test::TempDir dir;
    const QString path = dir.path() + "/sorv.socket";
    SingleInstance instance(path, kRequests);
    ASSERT_TRUE(instance.listen());
    QSignalSpy received(&instance, &SingleInstance::requestReceived);

    struct Case {
        QByteArray raw;
        bool accepted;
    };
    const Case cases[] = {
        {"start-recording\n", true},
        {"activate\n", true},
        {"start-recording", false}, // never finished
        {"start-recording \n", false}, // not the exact word
        {"START-RECORDING\n", false},
        {"start-recording\nstart-recording\n", false}, // one request per connection
        {"quit\n", false},
        {QByteArray(SingleInstance::kMaxRequest + 10, 'x') + "\n", false},
    };
    for (const Case& c : cases) {
        received.clear();
        EXPECT_EQ(sendWhileServing(path, c.raw), c.accepted) << c.raw.constData();
        QCoreApplication::processEvents();
        ASSERT_EQ(received.count(), c.accepted ? 1 : 0) << c.raw.constData();
        if (c.accepted)
            EXPECT_EQ(received.at(0).at(0).toByteArray() + "\n", c.raw);
    }
}

TEST(SingleInstance, SecondListenerYieldsToALiveOne)
{
    test::TempDir dir;
    const QString path = dir.path() + "/sorv.socket";
    SingleInstance first(path, kRequests);
    ASSERT_TRUE(first.listen());
    SingleInstance second(path, kRequests);
    EXPECT_FALSE(second.listen());
    QSignalSpy received(&first, &SingleInstance::requestReceived);
    EXPECT_TRUE(sendWhileServing(path, "start-recording\n"));
    EXPECT_EQ(received.count(), 1);
}

TEST(SingleInstance, StaleSocketIsReplaced)
{
    test::TempDir dir;
    const QString path = dir.path() + "/sorv.socket";
    ASSERT_TRUE(test::leaveDeadSocket(path));
    ASSERT_FALSE(SingleInstance::send(path, "start-recording", 200));

    SingleInstance instance(path, kRequests);
    ASSERT_TRUE(instance.listen());
    EXPECT_TRUE(sendWhileServing(path, "activate\n"));
}

TEST(SingleInstance, SendWithoutListenerFailsQuickly)
{
    test::TempDir dir;
    EXPECT_FALSE(SingleInstance::send(dir.path() + "/nobody.socket", "start-recording", 500));
}
