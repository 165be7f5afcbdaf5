#pragma once

// The process's one JACK client, kept for the app's whole life: its audio ports ("inport 0/1",
// "outport 0/1") are registered once and keep their connections while engines come and go. An
// engine (or a preview) attaches a render slot and detaches it again; MIDI registers its ports
// and a process hook on the same client.
//
// Connections: the very first open (nothing remembered yet) connects the inputs to the physical
// capture ports and the outputs to the physical playback ports. From then on the client never
// drops a connection by itself, except its own earlier input when another is picked
// (selectInput); every change of its ports' connections (the extra ports' too) is remembered
// (through Services, by port name: JackConnectionMemory) and the remembered ones are made again at
// the next open, at the next launch, after the server came back, and each time a remembered
// peer's port appears again. A remembered peer whose port went away with its client stays
// remembered; a connection is forgotten only when it went while both its ends stayed (the user
// disconnected it). A connection from the client to itself (another client
// may make one) is never remembered nor made. An extra port may follow the physical ports (MIDI
// from a keyboard): each physical port of its type on the other side is connected to it once,
// when the client first meets that port (remembered through Services); the user's patchbay rules
// after.
//
// Resting: a client made with a `restAfter` leaves the server's graph (jack_deactivate) once its
// last render slot has been detached for that long, so that the server stops waking it every
// period while nothing plays, records or previews. From an open until a slot has come and gone it
// stays in the graph (the first screen attaches as the app starts; the user may patch meanwhile). It stays open and keeps its ports, so their names
// and the remembered connections last; the server drops a resting client's connections and
// refuses new ones, so the connections are remembered as it rests and made again (with the
// physical ports met meanwhile) as the next attach brings it back into the graph. A process hook
// (MIDI) keeps no client awake: what it hears is acted on only while a screen runs an engine.
//
// The server going away (jack_on_info_shutdown) marks the client dead from libjack's thread; the
// client's own watcher thread then closes it, tells the subscribers (serverGone) and looks
// for a server again with a growing pause (a quarter of a second up to four seconds), as it also
// does while a server has been wanted but none answered; a server found tells them
// interruptionEnded. A buffer-size change only changes the block length: nothing is reopened. A
// sample-rate change tells the subscribers mediaReset. What libjack itself says (at every failed
// look, among others) goes to the event log, each message once while no server answers
// (audio_library_messages.h). The client opens holding the user's JackSocketLock, so that another
// process's client of the same name, on whatever server, can't take its socket meanwhile
// (jack_socket_lock.h).
//
// Threads: open/attach/detach/registerPort/inputs/selectInput/useInput/subscribe on any non-real-time
// thread (serialised by an internal mutex). process() runs on JACK's real-time thread and only
// reads atomics and the slots. The other JACK callbacks run on libjack's own threads and never
// take that mutex: the buffer size and xruns go into atomics; the server going away, a port
// registered (its name noted under a small lock of its own), a connection changed and the server
// switching to a new graph (from then on it shows the connections changed) set a flag
// and wake the watcher (holding the watcher's mutex only to order the wake-up); a port registered,
// a connection changed and a new graph also call the port subscribers, and a sample-rate change
// the event subscribers, under the subscribers' mutex. libjack cancels its threads as the client
// deactivates and closes; each callback runs to its end first (jack_uncancelled.h), and the close
// waits for it, so a subscriber must never wait for a lock that is held around the client's close
// (retire(), a failed open).
// The watcher also rests the client; an attach wakes it on the caller's thread.
// Services are called on the watcher thread and the threads calling open(), registerPort(),
// selectInput(), useInput() and retire().

#include "platform/audio/audio_device.h"
#include "platform/audio/jack_client_services.h"
#include "platform/audio/jack_connection_memory.h"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace sorv {

class JackClient {
public:
    using Services = JackClientServices;
    using Connection = Services::Connection;
    using Connections = Services::Connections;
    // For a client that keeps nothing between runs (tests, a device or MIDI of its own).
    static Services rememberingNothing();

    // A real-time hook run every cycle after the render slots (MIDI).
    using ProcessHook = void (*)(void* context, jack_nframes_t frames) noexcept;

    static constexpr int kChannels = 2;
    static constexpr int kSlots = 4;
    static constexpr int kMaxExtraPorts = 4;
    // The longest block a second slot is mixed in at; a longer one plays the first slot only.
    static constexpr unsigned kMixFrames = 8192;
    // The audio ports' short names: the inputs, then the outputs.
    static constexpr std::array<const char*, 2 * kChannels> kPortNames{"inport 0", "inport 1", "outport 0", "outport 1"};

    // `restAfter`: how long the client stays in the server's graph once its last render slot was
    // detached before it rests (never without one).
    JackClient(std::string name, Services services, std::optional<std::chrono::milliseconds> restAfter = {});
    ~JackClient();
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    // Opens the client unless it is open; false when no server answers (the watcher then keeps
    // looking for one, and tells interruptionEnded when it finds it).
    bool open();
    // Opens on the watcher thread, without waiting (at start-up, ahead of the first engine).
    void openSoon();
    bool isOpen() const { return open_.load() && !dead_.load(); }
    // Open but out of the server's graph until the next attach (see Resting above).
    bool isResting() const { return resting_.load(); }
    // No longer looks for a server (the audio went elsewhere).
    void stopLooking();
    // Remembers the connections a last time, closes the client and stops the watcher for good:
    // once it returns no service is called again and open() refuses. The owner calls it while
    // what the services use (the settings) still exists, since render slots and MIDI may keep
    // the client alive a little longer; the destructor does it too.
    void retire();

    // A render slot: silent until enabled. kNoSlot when every slot is taken; kNotInGraph when a
    // resting client could not join the server's graph again.
    static constexpr int kNoSlot = -1;
    static constexpr int kNotInGraph = -2;
    int attach(AudioRenderFn render, void* context, bool input);
    void enable(int slot);
    // After it returns no cycle starts the slot's render function again. True when no cycle is
    // in it either; false when a cycle has stayed in it for two seconds (a render that hangs, a
    // stalled server): detach returns all the same, so that no caller hangs on it, but whatever
    // the render function touches must then outlive that cycle (or never be freed), and the slot
    // is taken again only once the cycle has left it.
    bool detach(int slot);

    int addProcessHook(ProcessHook hook, void* context);
    // Like detach, for a hook.
    void removeProcessHook(int hook);

    // An extra port (MIDI) of this client, registered again whenever the client is reopened;
    // -1 when there is no room. Its remembered connections are made as it registers; with
    // `followPhysical` it is also connected to the physical ports of its type the client has not
    // met before. port() is safe on the real-time thread (null while closed).
    int registerPort(const std::string& name, const char* type, unsigned long flags, bool followPhysical = false);
    void unregisterPort(int index);
    jack_port_t* port(int index) const { return extraPorts_[std::size_t(index)].port.load(std::memory_order_acquire); }
    // The open client, for calls that need it (null while closed). Under no lock: only for
    // connection queries from a non-real-time thread.
    jack_client_t* handle() const { return client_.load(std::memory_order_acquire); }
    const std::string& name() const { return name_; }

    double sampleRate() const { return sampleRate_.load(); }
    unsigned bufferFrames() const { return bufferFrames_.load(); }
    std::uint64_t xruns() const { return xruns_.load(std::memory_order_relaxed); }
    // The server's frame time at the start of its newest cycle (jack_last_frame_time): it moves
    // while the server runs cycles, whether or not this client's process runs in them, and
    // stands still while the server itself is stopped or starved. Empty while the client is
    // closed or its server gone. Any non-real-time thread; takes no lock.
    std::optional<jack_nframes_t> lastCycleFrame() const;

    // Clients with audio outputs other than this one (what can feed our inputs), by their full
    // names; the physical capture ports are left out ("" in selectInput stands for them).
    std::vector<AudioInputInfo> inputs();
    // Makes `client`'s audio outputs (the physical capture ports for "") the input: they are
    // connected to "inport 0/1", and the input chosen before is disconnected from them; the
    // user's connections from other clients stay. Nothing changes when no such client has
    // audio outputs, or when it is the input chosen already.
    void selectInput(const std::string& client);
    // The input an engine opens with (its stored choice). At the first call after the client
    // opened with remembered connections, the restored routing stands for it (the patchbay as the
    // user left it); later, as selectInput.
    void useInput(const std::string& client);
    // The clients feeding "inport 0/1", the chosen input's first; the client "outport 0" plays
    // to (empty without one).
    std::vector<std::string> inputPeers();
    std::string outputPeer();

    // Server events (serverGone, interruptionEnded, mediaReset) on the watcher thread or
    // libjack's notification thread.
    int subscribe(std::function<void(AudioDeviceEvent)> handler);
    void unsubscribe(int id);
    // Port registrations and connections on the server (told again once the server shows a
    // connection changed), on libjack's notification thread.
    int subscribePorts(std::function<void()> handler);
    void unsubscribePorts(int id);

private:
    struct Slot {
        std::atomic<AudioRenderFn> render{nullptr};
        std::atomic<void*> context{nullptr};
        std::atomic<bool> input{false};
        std::atomic<bool> taken{false};
        std::atomic<bool> active{false};
        std::atomic<int> busy{0};
        // Detached while a cycle was still in it: free once that cycle has left.
        std::atomic<bool> abandoned{false};
    };
    struct Hook {
        std::atomic<ProcessHook> hook{nullptr};
        std::atomic<void*> context{nullptr};
        std::atomic<bool> active{false};
        std::atomic<int> busy{0};
    };
    struct ExtraPort {
        std::string name; // under mutex_
        std::string type;
        unsigned long flags = 0;
        bool follow = false; // connected to the physical ports of its type met for the first time
        std::atomic<jack_port_t*> port{nullptr};
    };

    bool openNow();
    bool openLocked();
    // Leaves the graph once the last slot has been detached for restAfter_ (the watcher); joins it
    // again, with the remembered connections, for an attach.
    void restIfUnusedLocked();
    bool wakeLocked();
    bool anySlotTakenLocked() const;
    void closeLocked();
    // The ports registered now, as the connection memory sees them.
    JackConnectionMemory::Ports portsLocked() const;
    // At each open: the remembered connections, or the very first open's wiring to the hardware.
    void restoreConnectionsLocked();
    // `lastLook`: the client closes after it (JackConnectionMemory::remember).
    void saveConnectionsLocked(bool lastLook = false);
    void applyInputLocked(const std::string& wanted);
    std::vector<std::string> inputSourcesLocked(const std::string& choice) const;
    void tell(AudioDeviceEvent event);
    void tellPorts();
    void watch();
    // Wakes the watcher after one of its atomic flags was set (JACK's notification thread).
    void wakeWatcher();
    void handleShutdown();
    void waitForShutdownThread() const;

    static int process(jack_nframes_t frames, void* self) noexcept;
    static int bufferSizeChanged(jack_nframes_t frames, void* self);
    static int sampleRateChanged(jack_nframes_t rate, void* self);
    static int xrun(void* self);
    static void shutdown(jack_status_t, const char*, void* self);
    static void portConnected(jack_port_id_t, jack_port_id_t, int, void* self);
    static int graphSwitched(void* self);
    static void portRegistered(jack_port_id_t, int, void* self);

    const std::string name_;

    mutable std::mutex mutex_;
    std::atomic<jack_client_t*> client_{nullptr};
    std::atomic<bool> open_{false};
    std::array<std::atomic<jack_port_t*>, 2 * kChannels> ports_{}; // inports, then outports
    std::array<ExtraPort, kMaxExtraPorts> extraPorts_;
    // Under mutex_.
    JackConnectionMemory memory_;
    std::optional<std::string> inputChoice_; // "" for the physical capture ports; none yet
    const std::optional<std::chrono::milliseconds> restAfter_;
    std::optional<std::chrono::steady_clock::time_point> lastLetGo_; // the last detach since the open
    std::atomic<bool> resting_{false}; // written under mutex_

    std::array<Slot, kSlots> slots_;
    std::array<Hook, kSlots> hooks_;
    std::unique_ptr<float[]> mix_; // kChannels × kMixFrames, for slots after the first

    std::atomic<double> sampleRate_{0};
    std::atomic<unsigned> bufferFrames_{0};
    std::atomic<std::uint64_t> xruns_{0};
    std::atomic<bool> xrunPending_{false};
    std::atomic<bool> dead_{false};
    mutable std::atomic<int> clockReaders_{0}; // lastCycleFrame() calls under way
    std::atomic<pid_t> shutdownThread_{0};
    std::atomic<bool> connectionsChanged_{false};
    std::atomic<bool> portsAppeared_{false};
    std::mutex appearedMutex_;
    std::vector<std::string> appeared_; // ports registered since the watcher last looked

    std::mutex handlersMutex_;
    int nextHandler_ = 0;
    std::map<int, std::function<void(AudioDeviceEvent)>> handlers_;
    std::map<int, std::function<void()>> portHandlers_;

    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    bool stopWatch_ = false;
    std::atomic<bool> retired_{false};
    std::once_flag retireOnce_;
    bool looking_ = false; // a server is wanted and none is open
    bool openAsked_ = false; // openSoon() was called
    std::chrono::milliseconds backoff_{250};
    std::thread watcher_;
};

} // namespace sorv
