#pragma once

// The audio device layer: one duplex stream of 32-bit float, non-interleaved channels, with a
// render callback per hardware block. The engine depends only on this interface; the JACK
// implementation (on the process's one JACK client) lives in audio_device_jack.*, the RtAudio one
// for PulseAudio and ALSA in audio_device_rtaudio.*, and tests swap in fakes.
//
// Threads: open/start/stop/close/inputs run on the caller's thread (the engine's lifecycle
// thread). The render callback runs on the device's real-time thread. Events arrive on any
// non-real-time thread; the receiver hops to its own thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorv {

struct AudioDeviceConfig {
    // "api:device name" of the wanted input, empty for the system's default.
    std::string inputUID;
    unsigned preferredRate = 48000;
    unsigned bufferFrames = 256;
    // JACK client name; the JACK port names are "<name>:inport N" and "<name>:outport N".
    std::string clientName = "Sorv";
    // False opens an output-only stream that never touches the microphone (list previews).
    bool openInput = true;
};

// What the device actually granted.
struct AudioStreamInfo {
    double sampleRate = 0;
    unsigned bufferFrames = 0;
    unsigned inputChannels = 0;
    unsigned outputChannels = 0;
    std::string api; // "jack", "pulse", "alsa" …
    std::string inputUID; // "api:device name" of the open input
    std::string inputName;
    std::string outputName;
};

struct AudioInputInfo {
    std::string uid; // "api:device name"
    std::string name;
    std::string kind; // the API's name
};

// How an open or a start went. "busy": another program (or the system) holds the device.
// "noServer": no audio server answers (nor a device of another API); the device looks for a
// server by itself and tells interruptionEnded when one answers.
enum class AudioDeviceStatus { ok, busy, failed, noServer };

// "ok", "busy", "failed" or "noServer", as log details spell it.
inline const char* audioDeviceStatusName(AudioDeviceStatus status)
{
    switch (status) {
    case AudioDeviceStatus::ok:
        return "ok";
    case AudioDeviceStatus::busy:
        return "busy";
    case AudioDeviceStatus::noServer:
        return "noServer";
    case AudioDeviceStatus::failed:
        break;
    }
    return "failed";
}

enum class AudioDeviceEvent {
    interruptionBegan, // the audio server went away or the stream died under us
    interruptionEnded, // the server is back
    mediaReset, // the backend must be rebuilt from scratch
    oldDeviceUnavailable, // the input or output we opened disappeared
    serverGone, // the audio server shut down, and the stream with it; the device looks for it again
    routeChanged, // ports came, went or were connected on the server (JACK): the route may differ
};

// One render block: `in` holds inputChannels pointers, `out` outputChannels pointers, each with
// `frames` floats. `xrun` is set when the device reported an over- or underflow before it.
struct AudioBlock {
    const float* const* in;
    unsigned inputChannels;
    float* const* out;
    unsigned outputChannels;
    unsigned frames;
    bool xrun;
};
using AudioRenderFn = void (*)(void* context, const AudioBlock& block) noexcept;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // Creates the stream (not started).
    virtual AudioDeviceStatus open(const AudioDeviceConfig& config, AudioRenderFn render, void* context) = 0;
    virtual bool isOpen() const = 0;
    virtual AudioDeviceStatus start() = 0;
    // Stops and closes the stream; after it returns the render callback will not run again, and
    // is not running either unless renderHung() says so. Safe to call when nothing is open.
    virtual void close() = 0;
    // A callback that was in the render function as the stream closed did not leave it within
    // the close's wait (a plug-in's run() that never returns); it stays true. Whatever the render
    // function touches must then outlive that callback: never free it.
    virtual bool renderHung() const { return false; }
    // Drops the stream without stopping it first (after a backend reset).
    virtual void abandon() { close(); }
    // Valid while open.
    virtual AudioStreamInfo info() const = 0;
    // Whether open() can pick the sample rate (false for JACK, whose server sets it).
    virtual bool canChooseRate() const = 0;

    virtual std::vector<AudioInputInfo> inputs() = 0;

    // Receives device events; set before open().
    virtual void setEventHandler(std::function<void(AudioDeviceEvent)> handler) = 0;

    // The text of the last failure, for the log.
    virtual std::string lastError() const = 0;

    // Over- and underflows the device (its server) reported so far.
    virtual std::uint64_t xruns() const { return 0; }

    // The device's own cycle clock, where it keeps one that moves only while the device runs its
    // cycles, whether or not this stream's callback runs in them (a JACK server's frame time).
    // Compared with an earlier reading, it tells a device that paused (its clock stood still)
    // from a stream that stopped under a device that went on. Empty without such a clock or
    // while nothing is open. Any non-real-time thread; never blocks.
    virtual std::optional<std::uint32_t> cycleClock() const { return std::nullopt; }
};

class JackClient;

// The system's device: JACK on `jack` (the process's client; without one the device makes a
// client of its own), or RtAudio on PulseAudio, then ALSA, where no JACK server answers.
std::unique_ptr<AudioDevice> makeSystemAudioDevice(std::shared_ptr<JackClient> jack = nullptr);

} // namespace sorv
