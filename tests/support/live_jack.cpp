/*
 * Ties a test to one JACK server: SetUp points the process at it, then engines and test clients
 * join it by name.
 */
#include "support/live_jack.h"

#include "audio/sorv_audio_engine.h"
#include "support/missing_server.h"
#include "support/patience.h"

#include <QTest>

#include <unistd.h>

namespace sorv::test {

void LiveJackTest::SetUp()
{
    if (!server_.ready())
        SORV_MISSING_SERVER(server_.failure());
    env_.emplace(server_.name());
}

std::string LiveJackTest::startEngine(SorvAudioEngine& engine, const std::string& prefix)
{
    // The PID keeps clients of test processes running at once apart.
    const std::string name = prefix + "-" + std::to_string(::getpid());
    engine.setDeviceClientName(name);
    engine.start();
    // Keeps processing Qt events while it polls the engine's health.
    const bool running = QTest::qWaitFor([&] { return engine.health() == Health::running(); }, kPatienceMs);
    return running ? name : std::string();
}

std::unique_ptr<JackTestClient> LiveJackTest::playInto(const std::string& client, double hz, float amplitude,
                                                       double recordSeconds)
{
    auto tone = std::make_unique<JackTestClient>(server_.name(), recordSeconds);
    // Wiring is tried only on a client that opened; on either failure the client is destroyed
    // here.
    if (!tone->ok() || !tone->wire(client))
        return nullptr;
    tone->playSine(hz, amplitude);
    return tone;
}

} // namespace sorv::test
