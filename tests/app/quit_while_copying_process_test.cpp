// The family's copies run at the lowest priorities, so on a machine kept busy by normal work they
// get only a sliver of a processor now and then. A quit (SIGTERM) that comes while one is under
// way must not wait for the copy to end on those slivers: the app is pinned to one processor
// beside busy threads that never stop by themselves, and it still ends through its own quit, its
// copying thread lifted back to the normal priorities. The copy under way is a render made again
// from a tape (a sketch without its WAV) or the WAV's copy into the family's folder; either way it
// leaves no temporary and nothing half-written under a final name, and every sketch keeps its tape.
// Where the system doesn't let a process lift its threads out of the idle class (no CAP_SYS_NICE,
// an RLIMIT_NICE under 20) the quit waits for the idle class's share of the processor, which only
// the machine's load decides: the test is skipped there.
// How fast the quit is, bench/app/quit_while_copying.sh measures; here the wait is only a ceiling.
#include "store/model/sorv_recording.h"
#include "store/sketches/sketch_files.h"
#include "support/sorv_process.h"
#include "support/steady_tape.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include <sched.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Two minutes of stereo: a 46 MB tape, a 23 MB render.
constexpr std::int64_t kFrames = 48000 * 120;
constexpr int kSketches = 3;
constexpr int kBusyThreads = 2;

// Threads of normal priority that keep one processor busy until they are destroyed.
class BusyProcessor {
public:
    explicit BusyProcessor(int cpu)
    {
        for (int i = 0; i < kBusyThreads; ++i)
            threads_.emplace_back([this, cpu] {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                ::sched_setaffinity(0, sizeof one, &one);
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyProcessor()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// The first processor this test may run on.
int firstProcessor()
{
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (::sched_getaffinity(0, sizeof mine, &mine) != 0)
        return 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mine))
            return cpu;
    return 0;
}

// Whether this process may lift a thread of the idle class back to the normal one.
bool mayLiftIdleThreads()
{
    bool lifted = false;
    std::thread([&lifted] {
        const sched_param none{};
        lifted = ::sched_setscheduler(0, SCHED_IDLE, &none) == 0 && ::sched_setscheduler(0, SCHED_OTHER, &none) == 0;
    }).join();
    return lifted;
}

SorvRecording twoMinuteSketch()
{
    SorvRecording r;
    r.id = QUuid::createUuid();
    r.name = QStringLiteral("Idea");
    r.createdAt = Date{1'700'000'000.0};
    r.sampleRate = 48000.0;
    r.lengthSamples = kFrames;
    r.channels = 2;
    r.waveform = std::vector<float>(SorvRecording::kOverviewCount, 0.25f);
    return r;
}

// The one tape (and its render) every sketch of a library links to.
struct SharedAudio {
    QString tape;
    QString render;
};

SharedAudio writeSharedAudio(const QString& folder)
{
    QDir().mkpath(folder);
    const SharedAudio audio{sketchTapePath(folder), sketchRenderPath(folder, twoMinuteSketch())};
    EXPECT_TRUE(writeSteadyTapeAndRender(audio.tape, audio.render, kFrames));
    return audio;
}

bool link(const QString& from, const QString& to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The temporaries under `folders`.
QStringList temporaries(const QStringList& folders)
{
    QStringList found;
    for (const QString& folder : folders)
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
             it.hasNext();)
            if (const QString path = it.next(); path.endsWith(QStringLiteral(".part")))
                found << path;
    return found;
}

} // namespace

TEST(QuitWhileCopying, ASigtermEndsTheAppWhileItsIdleCopyRunsBesideBusyThreads)
{
    TempDir shared;
    const SharedAudio audio = writeSharedAudio(shared.path());
    ASSERT_FALSE(::testing::Test::HasFailure());
    const qint64 tapeBytes = QFileInfo(audio.tape).size();
    const qint64 renderBytes = QFileInfo(audio.render).size();

    if (!mayLiftIdleThreads())
        GTEST_SKIP() << "this system doesn't let a process lift its threads out of the idle class";
    const struct {
        const char* what;
        bool withRender; // the sketches' WAVs are there (copied) or not (made again first)
    } cases[] = {
        {"making a render again", false},
        {"copying a render", true},
    };
    const int cpu = firstProcessor();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        SorvProcess sorv(dir.path());
        const QString root = sorv.sketchesPath();
        std::vector<SorvRecording> sketches;
        for (int i = 0; i < kSketches; ++i) {
            sketches.push_back(twoMinuteSketch());
            const QString folder = root + "/" + uuidText(sketches.back().id);
            ASSERT_TRUE(writeSketchDescription(sketches.back(), folder).ok());
            ASSERT_TRUE(link(audio.tape, sketchTapePath(folder)));
            if (c.withRender) {
                ASSERT_TRUE(link(audio.render, sketchRenderPath(folder, sketches.back())));
            }
        }
        sorv.setLaunchSetup([cpu] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            ::sched_setaffinity(0, sizeof one, &one);
        });
        const QStringList folders = {root, dir.path() + "/data"};
        qint64 quit = -1;
        {
            const BusyProcessor busy(cpu);
            ASSERT_TRUE(sorv.launch());
            // The copy (or the render before it) is under way once its temporary is there.
            bool underWay = false;
            for (QDeadlineTimer deadline(kPatienceMs); !underWay && !deadline.hasExpired();) {
                underWay = !temporaries(folders).isEmpty();
                if (!underWay)
                    QThread::msleep(5);
            }
            ASSERT_TRUE(underWay) << sorv.log().toStdString();
            QElapsedTimer quitting;
            quitting.start();
            ASSERT_EQ(::kill(pid_t(sorv.pid()), SIGTERM), 0);
            // The busy threads run on until the app has ended: its end can't wait for them.
            ASSERT_TRUE(sorv.endedCleanly()) << sorv.log().toStdString();
            quit = quitting.elapsed();
        }
        EXPECT_EQ(sorv.eventCount("app.quit"), 1) << sorv.log().toStdString();
        EXPECT_EQ(sorv.eventCount("suite.publish.stopAtIdle"), 0) << sorv.log().toStdString();
        std::printf("%s: SIGTERM -> exit %lld ms\n", c.what, static_cast<long long>(quit));

        // The copy given up took its temporary with it; every file under a final name is whole.
        EXPECT_EQ(temporaries(folders), QStringList{});
        for (const SorvRecording& sketch : sketches) {
            const QString folder = root + "/" + uuidText(sketch.id);
            EXPECT_EQ(QFileInfo(sketchTapePath(folder)).size(), tapeBytes);
            const QFileInfo render(sketchRenderPath(folder, sketch));
            if (c.withRender || render.exists()) {
                EXPECT_EQ(render.size(), renderBytes) << render.filePath().toStdString();
            }
        }
        for (QDirIterator it(dir.path() + "/data", {"*.wav"}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            EXPECT_EQ(QFileInfo(it.next()).size(), renderBytes) << it.filePath().toStdString();
    }
}
