// A child process saving large takes is killed with SIGKILL at random moments; every relaunch
// must find each file whole in its old or its new state, the description, the tape and its WAV
// render of one take, a take reported lost exactly when its audio never reached the tape, and no
// temporary left after a load, in the sketch's folder or the family's.
#include "store/model/sorv_tape.h"
#include "store/model/tape_writer.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/suite_publisher.h"
#include "store/sketches/take_saver.h"
#include "store_test_support.h"
#include "suite/pellimar_shared.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <cstring>
#include <random>

using namespace sorv;
using namespace sorv::test;

namespace {

constexpr std::int64_t kFramesA = 1'000'000;
constexpr std::int64_t kFramesB = 1'500'000;

// True when every 32-bit float of the file equals `value`.
bool allFloats(const QByteArray& bytes, float value)
{
    for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4) {
        float v;
        std::memcpy(&v, bytes.constData() + i, 4);
        if (v != value)
            return false;
    }
    return true;
}

bool allPcm(const QByteArray& bytes, std::int16_t value)
{
    for (qsizetype i = 44; i + 2 <= bytes.size(); i += 2) {
        std::int16_t v;
        std::memcpy(&v, bytes.constData() + i, 2);
        if (v != value)
            return false;
    }
    return true;
}

} // namespace

TEST(CrashDuringSave, EveryFileIsOldOrNewNeverTorn)
{
    std::mt19937 random(20260101);
    std::uniform_int_distribution<int> delay(0, 600);
    const QUuid id = QUuid::fromString(QStringLiteral("C0C0C0C0-0000-4000-8000-000000000001"));
    // Kept short for every run of the suite; bench/store/crash_soak.sh asks for many more.
    const int runs =
        qEnvironmentVariableIntValue("SORV_CRASH_RUNS") > 0 ? qEnvironmentVariableIntValue("SORV_CRASH_RUNS") : 20;
    int killedMidSave = 0;
    int killedMidPublish = 0;
    int falseLost = 0;
    int missedLost = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        TempDir docs;
        TempDir group;
        const QString root = docs.path() + "/Sorv";
        QProcess child;
        child.start(QString::fromUtf8(SORV_CRASH_CHILD), {root, uuidText(id), group.path()});
        ASSERT_TRUE(child.waitForStarted(30000));
        // Let at least one save complete so there is an old state, then kill at a random moment.
        QByteArray output;
        while (!output.contains("saved 0") && child.waitForReadyRead(120000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("saved 0")) << child.readAllStandardError().toStdString();
        QThread::msleep(static_cast<unsigned long>(delay(random)));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        child.waitForFinished(30000);

        const QString folder = root + "/" + uuidText(id);
        if (!QDir(folder).entryList({".*.part"}, QDir::Hidden | QDir::Files).isEmpty())
            ++killedMidSave;

        const QString audio = group.path() + "/audio";
        if (!QDir(audio).entryList({".*.part"}, QDir::Hidden | QDir::Files).isEmpty())
            ++killedMidPublish;

        PellimarShared family(group.path());
        SorvStore store(root, &family);
        ASSERT_NE(store.find(id), nullptr);
        EXPECT_TRUE(QDir(folder).entryList({".*.part"}, QDir::Hidden | QDir::Files).isEmpty());
        // One version: the description, the tape and its render all hold the same take.
        const std::int64_t length = store.find(id)->lengthSamples;
        ASSERT_TRUE(length == kFramesA || length == kFramesB) << length;
        const float value = length == kFramesA ? 0.25f : -0.5f;
        // Take n (from 0) wrote tape A when n is even, B when odd: the layers kept end with the
        // take whose tape is on disk, and a take is reported lost only when the tape is the one
        // before it.
        const std::size_t layers = store.find(id)->layerSnapshots.size();
        const bool lostReported = !store.takeSaver().lost().empty();
        ASSERT_GE(layers, 1u);
        const std::int64_t lastKept = layers % 2 == 1 ? kFramesA : kFramesB;
        if (length != lastKept)
            ++(lostReported ? falseLost : missedLost);
        EXPECT_EQ(length, lastKept) << "layers=" << layers << " lost=" << lostReported;
        for (const WaveformLayer& layer : store.find(id)->layerSnapshots)
            EXPECT_NE(layer.pending, std::optional<bool>(true));

        const QByteArray tape = readFile(folder + "/tape.f32");
        EXPECT_EQ(tape.size(), length * 8);
        EXPECT_TRUE(allFloats(tape, value));

        const QByteArray wav = readFile(folder + "/crash.wav");
        ASSERT_EQ(wav.size(), 44 + length * 4);
        std::uint32_t dataSize = 0;
        std::memcpy(&dataSize, wav.constData() + 40, 4);
        EXPECT_EQ(static_cast<qsizetype>(dataSize) + 44, wav.size());
        EXPECT_TRUE(allPcm(wav, TapeWriter::pcm16(value)));

        // What the family gets, once the library has shown the relaunched store, is that same
        // render, and a temporary of a copy the kill cut short is gone at once (no one writes it
        // now; the relaunch's own copy may run until then).
        store.publisher().reconcile();
        ASSERT_TRUE(waitUntil([&] { return store.publisher().inFlight() == 0; }));
        EXPECT_EQ(readFile(audio + "/" + uuidText(id) + ".wav"), wav);
        EXPECT_TRUE(QDir(audio).entryList({".*.part"}, QDir::Hidden | QDir::Files).isEmpty());
    }
    // Not an assertion (timing decides), but the test is only worth its time when some kills
    // land inside a write.
    std::printf("kills during a write: %d of %d\n", killedMidSave, runs);
    std::printf("kills during a copy into the family's folder: %d of %d\n", killedMidPublish, runs);
    std::printf("takes reported lost that the tape holds: %d; lost takes not reported: %d\n", falseLost,
                missedLost);
}
