#pragma once

// The sound side of a journey on the live JACK server: a test client plays a sine into the app's
// inputs and records what the app's outputs carry (the meter). The wiring follows the app's ports
// as they come and go (checked every 50 ms on the main thread), whether the app keeps one client
// for its life or opens one per screen. The app is the client of the app's name (or the name
// JACK gives a second one, "<name>-01" …) that came after the rig: a Sorv already running on the
// server, another user's or a second one by hand, is left alone. Main thread; the test client's
// own thread plays and records.

#include "jack_rig.h"
#include "support/patience.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <jack/jack.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace sorv::test {

class ToneRig : public QObject {
public:
    static constexpr double kToneHz = 440.0;
    static constexpr float kToneAmplitude = 0.5f;

    // Points this process's JACK clients (and programs it starts later) at the live server and
    // starts the tone. `appClient` is the name the app asks the server for.
    explicit ToneRig(std::string appClient = "Sorv");
    ~ToneRig() override;

    bool ready() const;
    // Why it isn't ready, in one line.
    std::string failure() const;
    // The app's stored JACK wiring (its settings' "sorv.jack.connections") of a user who fed the
    // tone into the app's inputs before: the app's client makes it again as it opens, so a take
    // started at launch hears the tone from its first block.
    QStringList rememberedFeed() const;
    // True once the tone reaches an input of the app and an output of the app reaches the meter.
    bool wired() const;
    bool waitUntilWired(int timeoutMs = kPatienceMs);
    // Why it isn't wired, in one line (empty once it is).
    std::string whyNotWired() const;
    // Plays the tone or silence, and returns once the rig's outputs carry the change: a server
    // that skips the rig's cycles on a busy machine hands its last block on meanwhile, and an
    // app that monitors its input would play that on.
    void setTone(bool on);

    // What the app's outputs carry over the server's next `ms` (the left one), the event loop
    // running: as much sound however busy the machine, within the tests' ceiling.
    std::vector<float> listen(int ms);
    // Runs the event loop until the server has run `ms` more of its cycles (false at the ceiling):
    // a take recorded meanwhile holds that much, however late the machine runs the server.
    bool waitForServer(int ms);
    // The server's frame count at its last cycle (it wraps: compare differences).
    jack_nframes_t serverClock() const;
    double sampleRate() const { return client_ ? client_->sampleRate() : 48000.0; }

    // Root mean square of each window of `windowMs` (a last part window is dropped).
    std::vector<double> levels(const std::vector<float>& samples, int windowMs) const;
    // The frequency from the upward zero crossings; 0 for silence.
    double frequency(const std::vector<float>& samples) const;
    // Every window of `windowMs` loud (RMS above a fifth of the tone's) and the whole at the tone's
    // pitch (within 3 %).
    bool carriesTone(const std::vector<float>& samples, int windowMs = 250) const;

private:
    void rewire();
    // The clients that may be the app: of its name, and not on the server before the rig.
    std::vector<std::string> appClients() const;
    std::string uuidOf(const std::string& client) const;

    LiveServer server_;
    std::unique_ptr<ServerEnv> env_;
    std::unique_ptr<JackTestClient> client_;
    jack_client_t* patch_ = nullptr;
    std::string appClient_;
    std::set<std::string> strangers_; // UUIDs of the clients of the app's name before the rig
    std::string notWired_;
    bool wired_ = false;
    QTimer timer_;
};

} // namespace sorv::test
