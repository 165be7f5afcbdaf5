// Runs the engine for a while on the current JACK server (monitoring, playback and a take in a
// loop) and prints the over- and underflows the device reported. Driven by engine_xruns.sh.
#include "audio/sorv_audio_engine.h"
#include "platform/audio_device_rtaudio.h"
#include "store/sorv_tape.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace sorv;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    auto device = std::make_unique<RtAudioDevice>();
    RtAudioDevice* rt = device.get();
    SorvAudioEngine engine(nullptr, std::move(device));
    engine.preferredBufferFrames = 64;
    engine.deviceClientName = "sorv-xruns";
    // The start comes back as a health change; a device that neither runs nor fails within ten
    // seconds counts as not started.
    QEventLoop warmUp;
    QObject::connect(&engine, &SorvAudioEngine::healthChanged, &warmUp, [&] {
        if (engine.health() != Health::retrying())
            warmUp.quit();
    });
    QTimer::singleShot(10000, &warmUp, &QEventLoop::quit);
    engine.ensureRunning();
    warmUp.exec();
    if (!engine.engineRunning()) {
        std::fprintf(stderr, "engine did not start\n");
        return 1;
    }
    auto tape = std::make_shared<SorvTape>(48000.0, seconds + 30.0);
    engine.setMonitorOn(true);
    engine.startRecording(tape, 0);
    engine.setIsPlaying(true);
    engine.setLoop(true, 0.0, 8.0);
    const std::uint64_t passesBefore = engine.renderCore().renderPasses.load();
    QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [&] {
        engine.stopRecording();
        const std::uint64_t blocks = engine.renderCore().renderPasses.load() - passesBefore;
        std::printf("engine_buffer_frames: %u frames\n", engine.streamInfo().bufferFrames);
        std::printf("engine_blocks_rendered: %llu blocks\n", static_cast<unsigned long long>(blocks));
        std::printf("engine_xruns_%.0fs: %llu xruns\n", seconds, static_cast<unsigned long long>(rt->xruns()));
        engine.shutdown();
        app.quit();
    });
    return app.exec();
}
