#pragma once

// The process's one JACK client, kept for the app's whole life: its audio ports ("inport 0/1",
// "outport 0/1") are registered once and keep their connections while engines come and go. An
// engine (or a preview) attaches a render slot and detaches it again; MIDI registers its ports
// and a process hook on the same client.
//
// Connections: the very first open (nothing remembered yet) connects the inputs to the physical
// capture ports and the outputs to the physical playback ports. From then on the client never
// drops a connection by itself; every change of its ports' connections is remembered (through
// Services, by port name) and the remembered ones are made again at the next open, at the next
// launch or after the server came back. A remembered peer whose port went away with its client
// stays remembered; one the user disconnected is forgotten.
//
// The server going away (jack_on_info_shutdown) marks the client dead from libjack's thread; the
// client's own watcher thread then closes it, tells the subscribers (serverGone) and looks
// for a server again with a growing pause (a quarter of a second up to four seconds), as it also
// does while a server has been wanted but none answered; a server found tells them
// interruptionEnded. A buffer-size change only changes the block length: nothing is reopened.
//
// Threads: open/attach/detach/registerPort/inputs/info/selectInput/subscribe on any non-real-time
// thread (serialised by an internal mutex). process() runs on JACK's real-time thread and only
// reads atomics and the slots. The JACK callbacks other than process run on libjack's
// notification thread and only touch atomics and wake the watcher. Services are called on the
// watcher thread and the thread calling open().

#include "platform/audio_device.h"
#include "platform/jack_client_services.h"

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

    JackClient(std::string name, Services services);
    ~JackClient();
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    // Opens the client unless it is open; false when no server answers (the watcher then keeps
    // looking for one, and tells interruptionEnded when it finds it).
    bool open();
    // Opens on the watcher thread, without waiting (at start-up, ahead of the first engine).
    void openSoon();
    bool isOpen() const { return open_.load() && !dead_.load(); }
    // No longer looks for a server (the audio went elsewhere).
    void stopLooking();
    // Remembers the connections a last time, closes the client and stops the watcher for good:
    // once it returns no service is called again and open() refuses. The owner calls it while
    // what the services use (the settings) still exists, since render slots and MIDI may keep
    // the client alive a little longer; the destructor does it too.
    void retire();

    // A render slot: silent until enabled. -1 when every slot is taken.
    int attach(AudioRenderFn render, void* context, bool input);
    void enable(int slot);
    // After it returns the slot's render function is not running and will not run again.
    void detach(int slot);

    int addProcessHook(ProcessHook hook, void* context);
    void removeProcessHook(int hook);

    // An extra port (MIDI) of this client, registered again whenever the client is reopened;
    // -1 when there is no room. port() is safe on the real-time thread (null while closed).
    int registerPort(const std::string& name, const char* type, unsigned long flags);
    void unregisterPort(int index);
    jack_port_t* port(int index) const { return extraPorts_[std::size_t(index)].port.load(std::memory_order_acquire); }
    // The open client, for calls that need it (null while closed). Under no lock: only for
    // connection queries from a non-real-time thread.
    jack_client_t* handle() const { return client_.load(std::memory_order_acquire); }
    const std::string& name() const { return name_; }

    double sampleRate() const { return sampleRate_.load(); }
    unsigned bufferFrames() const { return bufferFrames_.load(); }
    std::uint64_t xruns() const { return xruns_.load(std::memory_order_relaxed); }

    // Clients with audio outputs other than this one (what can feed our inputs).
    std::vector<AudioInputInfo> inputs();
    // Connects `client`'s audio outputs to our inputs unless one already is; the client chosen
    // before (if any) is disconnected from them then. Connections to other clients stay.
    void selectInput(const std::string& client);
    // The client feeding "inport 0" and the one "outport 0" plays to (empty without one).
    std::string inputPeer();
    std::string outputPeer();

    // Server events (serverGone, interruptionEnded, mediaReset) on the watcher thread or
    // libjack's notification thread.
    int subscribe(std::function<void(AudioDeviceEvent)> handler);
    void unsubscribe(int id);
    // Port registrations on the server, on libjack's notification thread.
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
        std::atomic<jack_port_t*> port{nullptr};
    };

    bool openNow();
    bool openLocked();
    void closeLocked();
    void restoreConnectionsLocked();
    Connections currentConnectionsLocked() const;
    void saveConnectionsLocked();
    void tell(AudioDeviceEvent event);
    void watch();
    void handleShutdown();
    void waitForShutdownThread() const;

    static int process(jack_nframes_t frames, void* self) noexcept;
    static int bufferSizeChanged(jack_nframes_t frames, void* self);
    static int sampleRateChanged(jack_nframes_t rate, void* self);
    static int xrun(void* self);
    static void shutdown(jack_status_t, const char*, void* self);
    static void portConnected(jack_port_id_t, jack_port_id_t, int, void* self);
    static void portRegistered(jack_port_id_t, int, void* self);

    const std::string name_;
    const Services services_;

    mutable std::mutex mutex_;
    std::atomic<jack_client_t*> client_{nullptr};
    std::atomic<bool> open_{false};
    std::array<std::atomic<jack_port_t*>, 2 * kChannels> ports_{}; // inports, then outports
    std::array<ExtraPort, kMaxExtraPorts> extraPorts_;
    std::optional<Connections> remembered_; // under mutex_; loaded at the first open
    bool loaded_ = false;
    std::string selectedInput_;

    std::array<Slot, kSlots> slots_;
    std::array<Hook, kSlots> hooks_;
    std::unique_ptr<float[]> mix_; // kChannels × kMixFrames, for slots after the first

    std::atomic<double> sampleRate_{0};
    std::atomic<unsigned> bufferFrames_{0};
    std::atomic<std::uint64_t> xruns_{0};
    std::atomic<bool> xrunPending_{false};
    std::atomic<bool> dead_{false};
    std::atomic<pid_t> shutdownThread_{0};
    std::atomic<bool> connectionsChanged_{false};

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
