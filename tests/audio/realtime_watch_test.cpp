// The watch the real-time tests rely on sees every kind of deed a render thread must not do: a
// C library's allocation as well as operator new, a free, a mutex or read-write lock, a line on the
// console, a Qt signal. A small render thread (the engine's render mark, and nothing else) does
// each one on purpose; the same deeds outside the mark, or on another thread, are not the render
// thread's and count nothing.
#include "platform/realtime/realtime.h"
#include "support/realtime_watch.h"

#include <gtest/gtest.h>

#include <QObject>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include <pthread.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Runs `deed` on a thread of its own, inside the render mark when `rendering`.
void onThread(bool rendering, const std::function<void()>& deed)
{
    std::thread thread([&] {
        if (rendering) {
            rt::RenderScope scope;
            deed();
        } else {
            deed();
        }
    });
    thread.join();
}

std::mutex aMutex;
std::shared_mutex aSharedMutex;
pthread_mutex_t aPthreadMutex = PTHREAD_MUTEX_INITIALIZER;

struct Deed {
    const char* name;
    std::function<void()> run;
    // Which kinds it does (each at least once).
    bool allocates, frees, locks;
    bool logs = false;
    bool signalled = false;
};

QObject anObject;

const Deed kDeeds[] = {
    {"malloc and free",
     [] {
         void* volatile p = std::malloc(32);
         std::free(p);
     },
     true, true, false},
    {"calloc",
     [] {
         void* volatile p = std::calloc(4, 8);
         std::free(p);
     },
     true, true, false},
    {"realloc",
     [] {
         void* volatile p = std::realloc(nullptr, 16);
         p = std::realloc(p, 4096);
         std::free(p);
     },
     true, true, false},
    {"aligned_alloc",
     [] {
         void* volatile p = std::aligned_alloc(64, 128);
         std::free(p);
     },
     true, true, false},
    {"a C library's own allocation (strdup)",
     [] {
         char* volatile copy = ::strdup("a take");
         std::free(copy);
     },
     true, true, false},
    {"operator new and delete",
     [] {
         int* volatile number = new int(3);
         delete number;
     },
     true, true, false},
    {"std::mutex", [] { std::lock_guard lock(aMutex); }, false, false, true},
    {"pthread_mutex_trylock",
     [] {
         if (pthread_mutex_trylock(&aPthreadMutex) == 0)
             pthread_mutex_unlock(&aPthreadMutex);
     },
     false, false, true},
    {"std::shared_mutex, shared", [] { std::shared_lock lock(aSharedMutex); }, false, false, true},
    {"std::shared_mutex, exclusive", [] { std::unique_lock lock(aSharedMutex); }, false, false, true},
    {"a line on standard error", [] { std::fprintf(stderr, "render %d\n", 1); }, false, false, false, true},
    {"a line on standard output", [] { std::fwrite("render\n", 1, 7, stdout); }, false, false, false, true},
    {"a write to standard error", [] { (void)::write(STDERR_FILENO, "render\n", 7); }, false, false, false, true},
    // As the code moc writes for a signal sends it: QObject::destroyed(QObject*).
    {"a Qt signal",
     [] {
         QObject* sender = &anObject;
         void* arguments[] = {nullptr, &sender};
         QMetaObject::activate(&anObject, &QObject::staticMetaObject, 0, arguments);
     },
     false, false, false, false, true},
};

void expectSeen(const Deed& deed, const RealtimeCounts& seen)
{
    EXPECT_EQ(seen.allocations > 0, deed.allocates) << seen;
    EXPECT_EQ(seen.frees > 0, deed.frees) << seen;
    EXPECT_EQ(seen.locks > 0, deed.locks) << seen;
    EXPECT_EQ(seen.logs > 0, deed.logs) << seen;
    EXPECT_EQ(seen.signalled > 0, deed.signalled) << seen;
}

class RealtimeWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!RealtimeWatch::available())
            GTEST_SKIP() << "counting needs the plain build: a sanitizer's runtime owns malloc and the locks";
    }
};

} // namespace

TEST_F(RealtimeWatchTest, EachDeedOnTheRenderThreadIsSeen)
{
    for (const Deed& deed : kDeeds) {
        SCOPED_TRACE(deed.name);
        RenderThreadWatch watch;
        onThread(true, deed.run);
        expectSeen(deed, watch.counts());
    }
}

TEST_F(RealtimeWatchTest, EachDeedInAWatchedScopeIsSeen)
{
    for (const Deed& deed : kDeeds) {
        SCOPED_TRACE(deed.name);
        RealtimeCounts seen;
        onThread(false, [&] {
            RealtimeWatch::begin();
            deed.run();
            seen = RealtimeWatch::end();
        });
        expectSeen(deed, seen);
    }
}

TEST_F(RealtimeWatchTest, OnlyTheThreadUnderWatchCounts)
{
    RenderThreadWatch watch;
    for (const Deed& deed : kDeeds) {
        SCOPED_TRACE(deed.name);
        onThread(false, deed.run); // another thread, outside the render mark
        deed.run(); // the test's own thread
    }
    // The render thread itself, doing only arithmetic.
    onThread(true, [] {
        int sum = 0;
        for (int i = 0; i < 256; ++i)
            sum += i;
        volatile int keep = sum;
        (void)keep;
    });
    EXPECT_EQ(watch.counts(), RealtimeCounts{}) << watch.counts();
}
