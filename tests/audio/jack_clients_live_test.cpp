// Live: engines' devices and the MIDI ports come and go on the process's one JACK client, over
// and over, the way screen switches do, while a thread of their own registers and drops MIDI
// ports alongside. The churn runs on a worker, and a step that does not come back within the
// limit fails the test instead of hanging it.

#include "jack_rig.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/jack_client.h"
#include "platform/midi/midi_ports.h"
#include "support/live_jack.h"

#include <gtest/gtest.h>

#include <atomic>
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

using JackClientsLive = test::LiveJackTest;

TEST_F(JackClientsLive, DevicesAndMIDIComeAndGoOnTheOneClient)
{
    finishOrFail(
        [] {
            auto jack = std::make_shared<JackClient>("Sorv", JackClient::rememberingNothing());
            ASSERT_TRUE(jack->open());
            // MIDI ports registered and dropped on a thread of their own, as the controller's
            // opener does, while screens come and go.
            std::atomic<bool> stop{false};
            std::thread other([&] {
                auto ports = makeJACKMIDIPorts(jack);
                while (!stop.load()) {
                    if (openMIDI(*ports))
                        ports->close();
                }
            });
            for (int i = 0; i < 20; ++i) {
                auto device = makeSystemAudioDevice(jack);
                AudioDeviceConfig config;
                EXPECT_EQ(device->open(config, &silence, nullptr), AudioDeviceStatus::ok) << device->lastError();
                EXPECT_EQ(device->info().api, "jack");
                EXPECT_EQ(device->start(), AudioDeviceStatus::ok);
                device->close();
            }
            stop.store(true);
            other.join();
        },
        std::chrono::seconds(60));
}
