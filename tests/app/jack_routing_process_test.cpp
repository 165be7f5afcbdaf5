// Live: the real `sorv` on the JACK dummy server with a tone client wired to its inputs, as a user
// with a synth would run it. The app keeps one JACK client for its life: the user's connection
// survives sketches opened one after another and `--start-recording` hand-offs, its connections
// come back at the next launch, and every `--start-recording` take (cold, and again while it runs)
// records the tone.

#include "jack_rig.h"
#include "support/live_jack.h"
#include "support/sorv_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFileInfo>

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace sorv;
using namespace sorv::test;

namespace {

const std::string kIn0 = "Sorv:inport 0";
const std::string kIn1 = "Sorv:inport 1";

// The RMS of a take's left channel past its first quarter second: a tone of amplitude 0.5 gives
// about 0.35, silence 0.
double takeLevel(const QString& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!file)
        return -1;
    std::vector<float> frames(std::size_t(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    const sf_count_t skip = info.samplerate / 4;
    double sum = 0;
    sf_count_t n = 0;
    for (sf_count_t f = skip; f < info.frames; ++f, ++n)
        sum += double(frames[std::size_t(f * info.channels)]) * frames[std::size_t(f * info.channels)];
    return n > 0 ? std::sqrt(sum / double(n)) : 0;
}

QStringList takes(const SorvProcess& sorv)
{
    QStringList list;
    QDirIterator it(sorv.sketchesPath(), {"*.wav"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        list << it.next();
    return list;
}

// The tone client is wired to the app's inputs (a synth the user connected).
bool wireTone(JackTestClient& tone)
{
    return tone.connect(tone.portName("out_1"), kIn0) && tone.connect(tone.portName("out_2"), kIn1);
}

bool toneWired(const JackTestClient& tone)
{
    return tone.connected(tone.portName("out_1"), kIn0) && tone.connected(tone.portName("out_2"), kIn1);
}

// Waits until `sorv` has logged `event` `count` times, reading its log meanwhile.
bool waitFor(SorvProcess& sorv, const char* event, int count)
{
    return sorv.waitForEvent(QString::fromLatin1(event), count);
}

// Lets `sorv` run for `ms`, reading its log meanwhile.
void pause(SorvProcess& sorv, int ms)
{
    sorv.waitForEvent(QStringLiteral("never"), 1, ms);
}

// Checks `done` every 100 ms while `sorv` runs, until it holds (or the tests' ceiling passed).
template <typename Done>
bool eventually(SorvProcess& sorv, Done done)
{
    QDeadlineTimer deadline(kPatienceMs);
    while (!done() && !deadline.hasExpired())
        pause(sorv, 100);
    return done();
}

// A dummy server with a tone client playing 440 Hz, the user's synth, and a home for the app.
class JackRouting : public LiveJackTest {
protected:
    void SetUp() override
    {
        LiveJackTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        tone = std::make_unique<JackTestClient>(serverName());
        ASSERT_TRUE(tone->ok());
        // An app an earlier test ran on this server may not have left it yet: its ports would
        // take the wiring meant for this test's app, which is "Sorv" only once that name is free.
        QDeadlineTimer deadline(kPatienceMs);
        while (tone->hasPort(kIn0) && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_FALSE(tone->hasPort(kIn0)) << "an earlier Sorv stays on the server";
        tone->playSine(440, 0.5f);
    }

    TempDir dir;
    std::unique_ptr<JackTestClient> tone;
};

} // namespace

TEST_F(JackRouting, AUsersConnectionSurvivesSketchesAndHandOffsAndComesBackAtTheNextLaunch)
{
    {
        SorvProcess sorv(dir.path());
        ASSERT_TRUE(sorv.start()) << sorv.log().toStdString();
        // The first launch ever is wired to the hardware, and the user adds the synth. The server
        // takes one connection after another and shows each from its next cycle on.
        EXPECT_TRUE(eventually(sorv, [&] {
            return tone->connected(kIn0, "system:capture_1") && tone->connected("Sorv:outport 0", "system:playback_1");
        })) << sorv.log().toStdString();
        ASSERT_TRUE(wireTone(*tone));
        ASSERT_TRUE(tone->connect("Sorv:outport 0", tone->portName("in_1")));
        ASSERT_TRUE(eventually(
            sorv, [&] { return toneWired(*tone) && tone->connected("Sorv:outport 0", tone->portName("in_1")); }));

        // Three sketches in a row, each opened by a hand-off that records at once.
        for (int sketch = 1; sketch <= 3; ++sketch) {
            ASSERT_EQ(sorv.runOnce({"--start-recording"}), 0);
            ASSERT_TRUE(waitFor(sorv, "engine.rec.first", sketch)) << sorv.log().toStdString();
            pause(sorv, 800);
            EXPECT_TRUE(toneWired(*tone)) << "sketch " << sketch;
            EXPECT_TRUE(tone->connected("Sorv:outport 0", tone->portName("in_1")));
        }
        EXPECT_EQ(sorv.terminate(), 0) << sorv.log().toStdString();
        const QStringList recorded = takes(sorv);
        EXPECT_EQ(recorded.size(), 3);
        for (const QString& take : recorded)
            EXPECT_GT(takeLevel(take), 0.2) << take.toStdString() << " is silent";
    }
    EXPECT_FALSE(tone->connected(kIn0, tone->portName("out_1"))) << "the app has quit";

    SorvProcess again(dir.path());
    ASSERT_TRUE(again.start()) << again.log().toStdString();
    EXPECT_TRUE(eventually(again,
                           [&] {
                               return toneWired(*tone) && tone->connected("Sorv:outport 0", tone->portName("in_1")) &&
                                   tone->connected(kIn0, "system:capture_1");
                           }))
        << "the routing came back\n"
        << again.log().toStdString();
    EXPECT_EQ(again.terminate(), 0);
}

// Journey: `sorv --start-recording` cold, then again while it runs; each take records the synth.
TEST_F(JackRouting, StartRecordingColdAndWarmRecordsTheTone)
{
    QString firstLog;
    {
        // An earlier session, where the user wired the synth.
        SorvProcess first(dir.path());
        ASSERT_TRUE(first.start()) << first.log().toStdString();
        // Wired as soon as the app's ports take a connection, as a user may patch while it starts.
        // JACK shows a connection from the server's next cycle on, which a busy machine delays.
        ASSERT_TRUE(eventually(first, [&] { return wireTone(*tone); })) << first.log().toStdString();
        ASSERT_TRUE(eventually(first, [&] { return toneWired(*tone); })) << first.log().toStdString();
        EXPECT_EQ(first.terminate(), 0); // it remembers its connections as it quits
        firstLog = first.log();
    }
    const int before = int(takes(SorvProcess(dir.path())).size());

    SorvProcess sorv(dir.path());
    ASSERT_TRUE(sorv.start({"--start-recording"})) << sorv.log().toStdString();
    ASSERT_TRUE(waitFor(sorv, "engine.rec.first", 1)) << sorv.log().toStdString();
    pause(sorv, 1500);
    ASSERT_EQ(sorv.runOnce({"--start-recording"}), 0);
    ASSERT_TRUE(waitFor(sorv, "engine.rec.first", 2)) << sorv.log().toStdString();
    pause(sorv, 1500);
    EXPECT_EQ(sorv.terminate(), 0) << sorv.log().toStdString();

    const QStringList recorded = takes(sorv);
    ASSERT_EQ(int(recorded.size()) - before, 2) << sorv.log().toStdString();
    const QByteArray settings =
        readFile(sorv.environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Sorv/Sorv.ini"));
    for (const QString& take : recorded)
        EXPECT_GT(takeLevel(take), 0.2) << take.toStdString() << " is silent; its settings:\n"
                                        << settings.toStdString() << "\nthe session before:\n"
                                        << firstLog.toStdString() << "\nthis one:\n"
                                        << sorv.log().toStdString();
}
