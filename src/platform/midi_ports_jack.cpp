// JACK MIDI: two input ports on the process's JACK client ("SorvIn", connected to every MIDI
// output of the server, and the destination port others connect to). The client's process hook
// only copies message bytes into a lock-free ring and posts a semaphore; a dispatch thread turns
// them into words.

#include "platform/jack_client.h"
#include "platform/midi_ports.h"
#include "platform/realtime.h"
#include "platform/spsc_ring.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <semaphore>
#include <thread>

namespace sorv {

namespace {

// Callers are serialised by mutex_, while JACK's process thread fills ring_ and the dispatcher
// empties it into receive. Those two take no lock, so open() sets the port indices and callbacks_
// before starting them, and closePorts() stops each one before clearing what it reads.
class JACKMIDIPorts final : public MIDIPorts {
public:
    // own_ tests the member client_, not the moved-from parameter, so client_ must stay declared
    // before own_.
    explicit JACKMIDIPorts(std::shared_ptr<JackClient> client) : client_(std::move(client)), own_(!client_) {}
    ~JACKMIDIPorts() override { close(); }

    bool open(const QString& clientName, const QString& inputPortName, const QString& destinationName,
              Callbacks callbacks) override
    {
        std::lock_guard lock(mutex_);
        if (input_ >= 0)
            return true;
        if (!client_)
            client_ = std::make_shared<JackClient>(clientName.toStdString(), JackClient::rememberingNothing());
        if (!client_->open()) {
            if (own_)
                client_->stopLooking(); // the controller asks again itself
            return false;
        }
        // In place before the dispatcher and the port subscription start, as both read it without
        // mutex_.
        callbacks_ = std::move(callbacks);
        input_ = client_->registerPort(inputPortName.toStdString(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
        destination_ = client_->registerPort(destinationName.toStdString(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
        // If just one port was registered, closePorts() gives it back; hook_ is still -1 and there
        // is no thread to join.
        if (input_ < 0 || destination_ < 0) {
            closePorts();
            return false;
        }
        running_ = true;
        dispatcher_ = std::thread([this] { dispatch(); });
        portsSubscription_ = client_->subscribePorts([this] {
            if (callbacks_.setupChanged)
                callbacks_.setupChanged();
        });
        // Added last, so process() first runs with both indices valid.
        hook_ = client_->addProcessHook(&JACKMIDIPorts::process, this);
        return true;
    }

    void close() override
    {
        std::lock_guard lock(mutex_);
        closePorts();
    }

    bool isOpen() const override
    {
        std::lock_guard lock(mutex_);
        // input_ is only set once client_ exists, so the first test also guards the pointer.
        return input_ >= 0 && client_->isOpen();
    }

    QStringList connectSources() override
    {
        std::lock_guard lock(mutex_);
        QStringList names;
        jack_client_t* client = client_ && input_ >= 0 ? client_->handle() : nullptr;
        jack_port_t* input = client ? client_->port(input_) : nullptr;
        if (!input)
            return names;
        const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
        const QByteArray inputName = jack_port_name(input);
        // jack_get_ports() returns null when nothing matches and otherwise a null-terminated
        // array; the loop condition covers both.
        for (int i = 0; ports && ports[i]; ++i) {
            jack_port_t* port = jack_port_by_name(client, ports[i]);
            // Our own client's outputs are passed over, so the process isn't wired back into
            // itself.
            if (!port || jack_port_is_mine(client, port))
                continue;
            // Repeated calls leave existing connections alone but still list them.
            if (!jack_port_connected_to(input, ports[i]))
                jack_connect(client, ports[i], inputName.constData());
            names << QString::fromUtf8(ports[i]);
        }
        if (ports)
            jack_free(ports);
        return names;
    }

    int sourceCount() const override
    {
        std::lock_guard lock(mutex_);
        jack_client_t* client = client_ && input_ >= 0 ? client_->handle() : nullptr;
        if (!client)
            return 0;
        const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
        int n = 0;
        for (int i = 0; ports && ports[i]; ++i) {
            jack_port_t* port = jack_port_by_name(client, ports[i]);
            // Counts what connectSources() would list, without connecting: 1 for another client's
            // port, 0 otherwise.
            n += port && !jack_port_is_mine(client, port);
        }
        if (ports)
            jack_free(ports);
        return n;
    }

private:
    // Under mutex_.
    void closePorts()
    {
        if (!client_ || (input_ < 0 && destination_ < 0))
            return;
        // The hook goes first, since process() reads both port indices that are reset below.
        client_->removeProcessHook(std::exchange(hook_, -1));
        client_->unsubscribePorts(portsSubscription_);
        client_->unregisterPort(std::exchange(input_, -1));
        client_->unregisterPort(std::exchange(destination_, -1));
        // False before the release, so the dispatcher wakes, sees it and returns without draining
        // the ring. The caller holds mutex_ during the join, so a receive callback must not call
        // this object's locking methods.
        running_ = false;
        wake_.release();
        if (dispatcher_.joinable())
            dispatcher_.join();
        callbacks_ = {};
    }

    // JACK's real-time thread.
    SORV_RT static void process(void* arg, jack_nframes_t frames) noexcept
    {
        auto* self = static_cast<JACKMIDIPorts*>(arg);
        bool any = false;
        // The input port's events enter the ring before the destination's, so within one cycle
        // order holds inside each port but not between the two.
        for (int index : {self->input_, self->destination_}) {
            jack_port_t* port = self->client_->port(index);
            if (!port)
                continue; // the server went away
            void* buffer = jack_port_get_buffer(port, frames);
            const std::uint32_t count = jack_midi_get_event_count(buffer);
            for (std::uint32_t i = 0; i < count; ++i) {
                jack_midi_event_t event;
                if (jack_midi_event_get(&event, buffer, i) != 0 || event.size < 1)
                    continue;
                const std::uint8_t status = event.buffer[0];
                if (status < 0x80 || status >= 0xf0)
                    continue; // system messages are not channel voice
                // Short messages are padded with zeros: a program change c0 05 gives d1 = 5 and d2
                // = 0.
                const std::uint8_t d1 = event.size > 1 ? event.buffer[1] : 0;
                const std::uint8_t d2 = event.size > 2 ? event.buffer[2] : 0;
                // A full ring drops the message rather than blocking the server.
                any |= self->ring_.push(umpWord(status, d1, d2));
            }
        }
        if (any)
            self->wake_.release();
    }

    void dispatch()
    {
        while (true) {
            // While one pass drains the ring, process() may add a message and post again, leaving
            // the next pass nothing to take. Hence the empty test before receive.
            wake_.acquire();
            if (!running_.load())
                return;
            std::vector<std::uint32_t> words;
            std::uint32_t word;
            while (ring_.pop(word))
                words.push_back(word);
            if (!words.empty() && callbacks_.receive)
                callbacks_.receive(std::move(words));
        }
    }

    mutable std::mutex mutex_;
    std::shared_ptr<JackClient> client_;
    const bool own_; // a client of its own (not the process's), made at open
    // Written under mutex_ while the process hook is off.
    int input_ = -1;
    int destination_ = -1;
    int hook_ = -1;
    int portsSubscription_ = 0;
    Callbacks callbacks_;
    SpscRing<std::uint32_t, 4096> ring_; // messages from the process callback to the dispatcher
    // Posted by process() for messages and by closePorts() to end the thread; running_ tells the
    // two apart.
    std::counting_semaphore<> wake_{0};
    std::atomic<bool> running_{false};
    std::thread dispatcher_;
};

} // namespace

std::unique_ptr<MIDIPorts> makeJACKMIDIPorts(std::shared_ptr<JackClient> client)
{
    return std::make_unique<JACKMIDIPorts>(std::move(client));
}

} // namespace sorv
