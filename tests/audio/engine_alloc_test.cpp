// Counts heap allocations, frees and locks made inside the JACK client's process callback (the
// engine's render, a second slot mixed in as a list preview is, and the MIDI ports' hook) during a
// 10 s take on the JACK dummy server, with the screen video's output tap armed and drained by a
// reader thread, and the playback that follows it paused, resumed, grabbed and stopped. The C
// allocator and the lock functions are counted, so a C library's deeds in the callback are seen.
#include "engine_harness.h"
#include "event_wait.h"
#include "platform/audio_tap.h"
#include "platform/jack_client.h"
#include "platform/midi_ports.h"
#include "platform/realtime.h"
#include "support/live_jack.h"
#include "support/realtime_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

using EngineRealtime = LiveJackTest;

TEST_F(EngineRealtime, ATenSecondTakeWithTheVideoTapArmedNeitherAllocatesNorLocksOnTheRenderThread)
{
    if (!RealtimeWatch::available())
        GTEST_SKIP() << "counting needs the plain build: a sanitizer's runtime owns malloc and the locks";
    const std::string name = "sorv-alloc-" + std::to_string(::getpid());
    auto tap = std::make_unique<AudioTap>();
    auto jack = std::make_shared<JackClient>(name, JackClient::rememberingNothing());
    ASSERT_TRUE(jack->open());
    auto midi = makeJACKMIDIPorts(jack);
    ASSERT_TRUE(midi->open(QStringLiteral("SorvMIDI"), QStringLiteral("SorvIn"), QStringLiteral("Sorv"), {}));
    auto preview = makeSystemAudioDevice(jack);
    AudioDeviceConfig previewConfig;
    previewConfig.openInput = false;
    const auto quiet = [](void*, const AudioBlock& block) noexcept {
        for (unsigned c = 0; c < block.outputChannels; ++c)
            std::fill_n(block.out[c], block.frames, 0.0f);
    };
    SorvAudioEngine engine(nullptr, makeSystemAudioDevice(jack));
    engine.setOutputTap(tap.get());
    ASSERT_EQ(startEngine(engine, "sorv-alloc"), name);
    auto client = playInto(name, 330, 0.4f);
    ASSERT_TRUE(client);

    auto tape = std::make_shared<SorvTape>(48000.0, 30.0);
    auto layer = std::make_shared<SorvTape>(48000.0, 30.0);
    engine.setIsMonitoring(true);
    const std::uint64_t passesBefore = engine.renderCore().renderPasses();
    // The video's reader: drains the tap as the encoder would.
    tap->arm(true);
    std::atomic<bool> reading{true};
    std::atomic<std::uint64_t> tapped{0};
    std::thread reader([&] {
        std::vector<float> frames(2 * 1024);
        while (reading.load()) {
            tapped += tap->read(frames.data(), 1024);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    ASSERT_EQ(preview->open(previewConfig, quiet, nullptr), AudioDeviceStatus::ok);
    ASSERT_EQ(preview->start(), AudioDeviceStatus::ok);
    RenderThreadWatch watch;
    ASSERT_FALSE(engine.startRecording(tape, 0, false, layer).error);
    engine.setIsPlaying(true);
    engine.setLoop(true, 0.0, 4.0);
    spin(5000);
    engine.seek(1.0); // a take split mid-take
    spin(5000);
    engine.stopRecording();
    spin(300);
    // Playback's ramps: a pause, a resume, a grab that hands back to playback, and a stop.
    engine.setIsPlaying(false);
    spin(100);
    engine.setIsPlaying(true);
    spin(100);
    engine.beginScrub(0.5, 1.0);
    engine.updateScrub(0.6, 1.0);
    spin(200);
    engine.endScrub(true);
    spin(200);
    engine.stop();
    spin(100);
    reading = false;
    reader.join();
    tap->disarm();
    preview->close();
    midi->close();

    EXPECT_GT(engine.renderCore().renderPasses() - passesBefore, 1000u); // ~1875 blocks of 256
    EXPECT_GT(tape->writeEnd(), 48000);
    EXPECT_GT(tapped.load(), 48000u * 9) << "the tap carried the take";
    EXPECT_EQ(tap->droppedFrames(), 0u);
    EXPECT_EQ(watch.counts(), RealtimeCounts{}) << watch.counts();
}
