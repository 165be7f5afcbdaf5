// Live: the JACK clients of one process (the engine's device and the MIDI client) are closed
// right after one another, over and over, the way a screen switch and quitting do, while a
// thread of their own opens and closes MIDI alongside. Each close used to risk waiting for ever
// inside libjack (a notification thread cut off while it held the process's client lock); the
// churn runs on a worker, and a close that does not come back within the limit fails the test
// instead of hanging it.

#include "jack_rig.h"
#include "platform/audio_device.h"
#include "platform/midi_ports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

using namespace sorv;

namespace {

void silence(void*, const AudioBlock& block) noexcept
{
    for (unsigned c = 0; c < block.outputChannels; ++c)
        std::fill_n(block.out[c], block.frames, 0.0f);
}

bool openMIDI(MIDIPorts& ports)
{
    return ports.open(QStringLiteral("SorvMIDI"), QStringLiteral("SorvIn"), QStringLiteral("Sorv"), {});
}

// Waits for `work`; a run past `limit` is a hang in a close, which no later step can undo.
template <typename Work>
void finishOrFail(Work work, std::chrono::seconds limit)
{
    std::packaged_task<void()> task(std::move(work));
    auto done = task.get_future();
    std::thread worker(std::move(task));
    if (done.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "A JACK client close has not come back after %llds\n", (long long)limit.count());
        std::fflush(stderr);
        std::_Exit(1);
    }
    worker.join();
    done.get();
}

} // namespace

TEST(JackClientsLive, ClientsClosedRightAfterOneAnotherAlwaysClose)
{
    test::LiveServer server;
    if (!server.ready())
        GTEST_SKIP() << "no JACK server";
    test::ServerEnv env(server.name());

    finishOrFail(
        [] {
            auto midi = makeJACKMIDIPorts();
            ASSERT_TRUE(openMIDI(*midi));
            // A second MIDI client arriving and leaving on its own thread, as the app's opener does.
            std::atomic<bool> stop{false};
            std::thread other([&] {
                auto ports = makeJACKMIDIPorts();
                while (!stop.load()) {
                    if (openMIDI(*ports))
                        ports->close();
                }
            });
            for (int i = 0; i < 20; ++i) {
                auto device = makeSystemAudioDevice();
                AudioDeviceConfig config;
                config.clientName = "Sorv";
                // Another program opening a client of the same name at the same moment (JACK keeps
                // a client's socket under its name alone) fails an open now and then; the engine
                // retries, and so does this.
                AudioDeviceStatus opened = device->open(config, &silence, nullptr);
                for (int retry = 0; retry < 5 && opened != AudioDeviceStatus::ok; ++retry) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    opened = device->open(config, &silence, nullptr);
                }
                EXPECT_EQ(opened, AudioDeviceStatus::ok) << device->lastError();
                EXPECT_EQ(device->info().api, "jack");
                EXPECT_EQ(device->start(), AudioDeviceStatus::ok);
                device->close();
                midi->close(); // just after the engine's client left
                bool reopened = openMIDI(*midi);
                for (int retry = 0; retry < 5 && !reopened; ++retry) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    reopened = openMIDI(*midi);
                }
                EXPECT_TRUE(reopened);
                if (opened != AudioDeviceStatus::ok || !reopened)
                    break;
            }
            stop.store(true);
            other.join();
            midi->close();
        },
        std::chrono::seconds(60));
}
