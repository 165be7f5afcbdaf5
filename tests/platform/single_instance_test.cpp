#include "platform/process/folder_lock.h"
#include "platform/process/single_instance.h"

#include "support/sorv_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>

#include <atomic>
#include <cerrno>
#include <thread>

using namespace sorv;

namespace {

const QSet<QByteArray> kRequests{"activate", "start-recording"};

// Sends from another thread (the sender blocks) while this thread serves the listener. The
// listener hands a request on before it answers, so once the answer is in, one more pass of the
// event loop delivers it to requestReceived. The waits are ceilings: the listener ends every
// exchange by closing the connection.
bool sendWhileServing(const QString& path, const QByteArray& raw, QByteArray* answer = nullptr)
{
    std::atomic<bool> done = false;
    QByteArray got;
    std::thread sender([&] {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(30000)) {
            socket.write(raw);
            socket.waitForBytesWritten(30000);
            while (socket.waitForReadyRead(30000))
                got += socket.readAll();
        }
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    QCoreApplication::processEvents();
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
        ASSERT_EQ(received.count(), c.accepted ? 1 : 0) << c.raw.constData();
        if (c.accepted) {
            EXPECT_EQ(received.at(0).at(0).toByteArray() + "\n", c.raw);
        }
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

TEST(SingleInstance, AnswersWhileItsMainThreadIsBusy)
{
    // A first instance still loading its store (its main thread busy until the later launch has
    // its answer) answers all the same; the request reaches the main thread once it is free.
    test::TempDir dir;
    const QString path = dir.path() + "/sorv.socket";
    SingleInstance instance(path, kRequests);
    ASSERT_TRUE(instance.listen());
    QSignalSpy received(&instance, &SingleInstance::requestReceived);
    std::atomic<bool> answered = false;
    std::thread secondLaunch([&] { answered = SingleInstance::send(path, "activate", 30000); });
    secondLaunch.join(); // busy: no event loop runs
    EXPECT_TRUE(answered);
    EXPECT_EQ(received.count(), 0);
    EXPECT_TRUE(received.wait(30000));
    EXPECT_EQ(received.count(), 1);
}

TEST(SingleInstance, WhateverElseStandsAtTheSocketIsMovedAsideNotRemoved)
{
    // Only a socket is removed; a file or a folder in its place is kept under another name beside
    // it, so a later launch can still hand over.
    test::TempDir dir;
    const QString file = dir.path() + "/file.socket", folder = dir.path() + "/folder.socket";
    ASSERT_TRUE(test::writeFile(file, "the user's own"));
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString& path : {file, folder}) {
        SCOPED_TRACE(path.toStdString());
        SingleInstance instance(path, kRequests);
        EXPECT_TRUE(instance.listen()) << instance.error().toStdString();
        EXPECT_TRUE(instance.movedAside().startsWith(path + ".moved-"));
        EXPECT_TRUE(QFileInfo::exists(instance.movedAside()));
        EXPECT_TRUE(SingleInstance::send(path, "activate"));
        if (path == file) {
            EXPECT_EQ(test::readFile(instance.movedAside()), "the user's own");
        }
    }
}

TEST(SingleInstance, OnlyWhatItMovedAsideItselfIsRemovedAndNeverAFolder)
{
    // Junk at the socket at launch after launch: of the files and links this app moved aside, the
    // newest few stay and older ones go (a link as a link). A folder it moved aside stays with
    // what it holds; the user's own "sorv.socket.moved-<n>", and a file the user put where a
    // moved one was, are never touched.
    test::TempDir dir, elsewhere;
    const QString path = dir.path() + "/sorv.socket";
    const QString aside = path + ".moved-";
    ASSERT_TRUE(QDir().mkpath(aside + "5") && test::writeFile(aside + "5/song.txt", "the user's"));
    ASSERT_TRUE(test::writeFile(aside + "6", "the user's"));
    ASSERT_TRUE(test::writeFile(elsewhere.file("target"), "not ours to remove"));
    ASSERT_TRUE(QDir().mkpath(path) && test::writeFile(path + "/take.txt", "a folder of the user's"));

    auto launch = [&] {
        SingleInstance instance(path, kRequests);
        EXPECT_TRUE(instance.listen()) << instance.error().toStdString();
        EXPECT_TRUE(SingleInstance::send(path, "activate"));
        return std::pair(instance.movedAside(), instance.removedAside());
    };
    const QString movedFolder = launch().first;
    QStringList movedFiles;
    for (int n = 0; n < 5; ++n) {
        if (n == 1)
            ASSERT_TRUE(QFile::link(elsewhere.file("target"), path));
        else
            ASSERT_TRUE(test::writeFile(path, "junk " + QByteArray::number(n)));
        const auto [moved, removed] = launch();
        movedFiles << moved;
        if (n == 2) {
            // The user puts a file of their own where the first one moved aside was.
            ASSERT_TRUE(QFile::remove(movedFiles[0]) && test::writeFile(movedFiles[0], "the user's now"));
        }
        EXPECT_EQ(removed, n == 4 ? 1 : 0) << n;
    }

    EXPECT_EQ(test::readFile(movedFolder + "/take.txt"), "a folder of the user's");
    EXPECT_EQ(test::readFile(aside + "5/song.txt"), "the user's");
    EXPECT_EQ(test::readFile(aside + "6"), "the user's");
    EXPECT_EQ(test::readFile(movedFiles[0]), "the user's now");
    EXPECT_FALSE(QFileInfo(movedFiles[1]).isSymLink()) << "the older link went";
    EXPECT_EQ(test::readFile(elsewhere.file("target")), "not ours to remove");
    for (int n = 2; n < 5; ++n)
        EXPECT_EQ(test::readFile(movedFiles[n]), "junk " + QByteArray::number(n));
}

TEST(StoreLock, OneHolderAtATimeUntilItLetsGo)
{
    // flock holds between open files, so a second acquire in this process stands for a second
    // process; a hold ends with its holder.
    test::TempDir dir;
    const QString store = dir.path() + "/Sorv";
    {
        FileResult<FolderLock> first = FolderLock::acquire(store);
        ASSERT_TRUE(first) << first.error().describe();
        const FileResult<FolderLock> second = FolderLock::acquire(store);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().code, EWOULDBLOCK);
    }
    EXPECT_TRUE(FolderLock::acquire(store));
    // Never through a link; the folder's own hold still keeps a second holder out.
    ASSERT_TRUE(QFile::remove(store + "/" + FolderLock::kFileName));
    ASSERT_TRUE(QFile::link(dir.path() + "/elsewhere", store + "/" + FolderLock::kFileName));
    FileResult<FolderLock> held = FolderLock::acquire(store);
    ASSERT_TRUE(held) << held.error().describe();
    EXPECT_TRUE(held->fileError());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/elsewhere"));
    const FileResult<FolderLock> second = FolderLock::acquire(store);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, EWOULDBLOCK);
}

TEST(SingleInstance, SendWithoutListenerFailsQuickly)
{
    test::TempDir dir;
    EXPECT_FALSE(SingleInstance::send(dir.path() + "/nobody.socket", "start-recording", 500));
}
