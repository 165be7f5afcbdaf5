#pragma once

// Live-test helpers on the JACK dummy server: a private server started and stopped by PID, and a
// test client that plays a sine into the engine's inputs and records the engine's outputs.

#include <jack/jack.h>

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace sorv::test {

// Opens and closes a client on the JACK server `server`: empty when the server took it, else
// jack_client_open's status bits, named, in one line.
std::string probeServer(const std::string& server);

// The semaphore files (full paths) that jackd makes in /dev/shm for the clients of the JACK server
// `server` (its own driver's among them).
std::vector<std::string> clientSemaphores(const std::string& server);

// jackd --no-realtime -n <name> -d dummy -r 48000 -p <period> -C 2 -P 2, stopped by its PID. It
// also ends (SIGTERM) when the thread that started it ends, so a test that aborts takes its server
// with it: start it from a thread that outlives it (a test's own thread does).
class JackServer {
public:
    // `clientTimeoutMs` (jackd -t): how long the server waits for a late client before it
    // switches to a new graph without it; 0 for jackd's own (two periods).
    explicit JackServer(std::string name, unsigned period = 256, unsigned clientTimeoutMs = 0);
    ~JackServer();
    // False when jackd is missing, ended or never answered: failure() then says which, in one line.
    // While JACK's machine-wide table of servers is full it waits for a place, as the rig does.
    bool start();
    const std::string& failure() const { return failure_; }
    // Stops it (SIGTERM, SIGKILL only if it hangs), reaps it and removes the semaphore files of
    // clients still open on it, which jackd leaves.
    void kill();
    // Freezes it (SIGSTOP) and lets it go on (SIGCONT), as a machine too busy to run it would.
    bool pause();
    bool resume();
    const std::string& name() const { return name_; }
    pid_t pid() const { return pid_; } // -1 when not running

private:
    // One try; tableWasFull_ says whether jackd found JACK's table of servers full.
    bool startOnce();
    // Why jackd ended with `status`, from what it said (`output`, an unlinked file it wrote to).
    std::string whyItEnded(int status, int output);
    void removeLeftSemaphores() const;

    std::string name_;
    unsigned period_;
    unsigned clientTimeoutMs_;
    pid_t pid_ = -1;
    std::string failure_;
    bool tableWasFull_ = false;
};

// The server the live tests use: the rig's ($JACK_DEFAULT_SERVER) or, without one, a private one.
class LiveServer {
public:
    LiveServer();
    bool ready() const { return ready_; }
    const std::string& name() const { return name_; }
    // Why it isn't ready, in one line.
    const std::string& failure() const { return failure_; }

private:
    std::string name_;
    JackServer* own_ = nullptr;
    bool ready_ = false;
    std::string failure_;
};

// Points this process's JACK clients (the engine's among them) at `server` while it lives.
class ServerEnv {
public:
    explicit ServerEnv(const std::string& server);
    ~ServerEnv();

private:
    std::string previous_;
    bool had_ = false;
};

// Tones with a whole number of cycles in a period of 256 frames at 48 kHz (and so in one of 512):
// a cycle that a server on a busy machine skips, or a block a late client hands on twice, leaves
// them unbroken, so a check of the tone's shape sees only real gaps and glitches.
inline constexpr double kPeriodTone = 375.0; // 2 cycles in 256 frames
inline constexpr double kHigherPeriodTone = 562.5; // 3 cycles

class JackTestClient {
public:
    // Records up to `recordSeconds` of what arrives at its two inputs. Named `name` exactly when
    // one is given.
    explicit JackTestClient(const std::string& server, double recordSeconds = 4.0, const std::string& name = {});
    ~JackTestClient();
    bool ok() const { return client_ != nullptr; }
    // Its client's name on the server ("<name>:out_1", "<name>:in_1" …).
    std::string name() const;

    // Connects the sine outputs to `engineClient`'s inputs and its outputs to our inputs.
    bool wire(const std::string& engineClient);
    // Connects only `client`'s outputs to our inputs (an output-only client such as a preview).
    bool listenTo(const std::string& client);
    // Connects the sine outputs to `client`'s audio inputs, whatever their names (a host's plug-in).
    bool feed(const std::string& client);
    void playSine(double hz, float amplitude);
    void silence() { amplitude_.store(0.0f); }
    void startRecording()
    {
        recordHead_.store(0);
        recording_.store(true);
    }
    void stopRecording() { recording_.store(false); }
    std::vector<float> recorded() const; // the left input
    std::size_t recordedFrames() const { return recordHead_.load(); }
    // How many cycles this client has run: once it has run two since a change of its sine, its
    // outputs carry the change (until then a server that skips it hands its last block on).
    std::uint64_t cycles() const { return cycles_.load(); }
    double sampleRate() const { return rate_; }

    // The server's period, changed as jack_bufsize does; false when the server refused.
    bool setBufferSize(unsigned frames);
    unsigned bufferSize() const;
    // The next cycle of this client takes `ms` milliseconds: the server reports an xrun.
    void stallOnce(int ms) { stallMs_.store(ms); }
    // How many stalls have begun.
    std::uint64_t stallsBegun() const { return stallsBegun_.load(); }
    // Whether a port (full name) is on the server.
    bool hasPort(const std::string& name) const;
    // Whether the two ports (full names) are connected, and the full names of a port's peers.
    bool connected(const std::string& a, const std::string& b) const;
    std::vector<std::string> connections(const std::string& port) const;
    // Connects two ports by full name, as jack_connect does, and disconnects them as
    // jack_disconnect does.
    bool connect(const std::string& source, const std::string& destination);
    bool disconnect(const std::string& source, const std::string& destination);
    // Our own port's full name ("<client>:out_1").
    std::string portName(const char* shortName) const;

private:
    static int process(jack_nframes_t frames, void* self);

    jack_client_t* client_ = nullptr;
    jack_port_t* out_[2] = {};
    jack_port_t* in_[2] = {};
    double rate_ = 48000;
    std::atomic<double> hz_{440};
    std::atomic<float> amplitude_{0};
    double phase_ = 0;
    std::vector<float> record_;
    std::atomic<std::size_t> recordHead_{0};
    std::atomic<bool> recording_{false};
    std::atomic<int> stallMs_{0};
    std::atomic<std::uint64_t> stallsBegun_{0};
    std::atomic<std::uint64_t> cycles_{0};
};

} // namespace sorv::test
