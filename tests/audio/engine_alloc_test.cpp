// Counts heap allocations, frees and locks made inside the JACK client's process callback (the
// engine's render, a second slot mixed in as a list preview is, and the MIDI ports' hook) during a
// 10 s take on the JACK dummy server (10 s of rendered blocks), with the screen video's output tap
// armed and drained by a reader thread, and the playback that follows it paused, resumed, grabbed
// and stopped. The C allocator and the lock functions are counted, so a C library's deeds in the
// callback are seen.
#include "engine_harness.h"
#include "event_wait.h"
#include "platform/realtime/audio_tap.h"
#include "platform/audio/jack_client.h"
#include "platform/midi/midi_ports.h"
#include "platform/realtime/realtime.h"
#include "support/live_jack.h"
#include "support/patience.h"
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
    // Lets the engine render `seconds` of sound: counted in the blocks it renders, not in the
    // wall clock's time, in which a machine too busy to run the server's cycles renders less.
    const auto render = [&](double seconds) {
        const auto blocks = std::uint64_t(seconds * 48000.0 / jack->bufferFrames()) + 1;
        const std::uint64_t until = engine.renderCore().renderPasses() + blocks;
        return waitUntil([&] { return engine.renderCore().renderPasses() >= until; }, kPatienceMs);
    };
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
        while (const std::size_t read = tap->read(frames.data(), 1024))
            tapped += read; // what the last blocks left
    });
    ASSERT_EQ(preview->open(previewConfig, quiet, nullptr), AudioDeviceStatus::ok);
    ASSERT_EQ(preview->start(), AudioDeviceStatus::ok);
    RenderThreadWatch watch;
    ASSERT_FALSE(engine.transport().startRecording(tape, 0, false, layer).error);
    engine.transport().setPlaying(true);
    engine.transport().setLoop(true, 0.0, 4.0);
    EXPECT_TRUE(render(5.0));
    engine.transport().seek(1.0); // a take split mid-take
    EXPECT_TRUE(render(5.0));
    engine.transport().stopRecording();
    EXPECT_TRUE(render(0.3));
    // Playback's ramps: a pause, a resume, a grab that hands back to playback, and a stop.
    engine.transport().setPlaying(false);
    EXPECT_TRUE(render(0.1));
    engine.transport().setPlaying(true);
    EXPECT_TRUE(render(0.1));
    engine.beginScrub(0.5, 1.0);
    engine.updateScrub(0.6, 1.0);
    EXPECT_TRUE(render(0.2));
    engine.endScrub(true);
    EXPECT_TRUE(render(0.2));
    engine.transport().stop();
    EXPECT_TRUE(render(0.1));
    reading = false;
    reader.join();
    tap->disarm();
    preview->close();
    midi->close();

    EXPECT_GT(tape->writeEnd(), 48000);
    EXPECT_GT(tapped.load(), 48000u * 10) << "the tap carried the take";
    EXPECT_EQ(tap->droppedFrames(), 0u);
    EXPECT_EQ(watch.counts(), RealtimeCounts{}) << watch.counts();
}
