// JACK MIDI: two input ports on the process's JACK client ("SorvIn", which follows the physical
// MIDI sources, and the destination port others connect to). The client makes and remembers their
// connections as it does its audio ports'; the sources are what is connected to them. The
// client's process hook only copies message bytes into a lock-free ring and posts a semaphore; a
// dispatch thread turns them into words.

#include "platform/audio/jack_client.h"
#include "platform/audio/jack_ports.h"
#include "platform/midi/midi_ports.h"
#include "platform/realtime/realtime.h"
#include "platform/realtime/spsc_ring.h"

#include <jack/jack.h>
#include <jack/midiport.h>


#include <algorithm>
#include <atomic>
#include <mutex>
#include <semaphore>
#include <thread>

namespace sorv {

namespace {

class JACKMIDIPorts final : public MIDIPorts {
public:
    explicit JACKMIDIPorts(std::shared_ptr<JackClient> client) : client_(std::move(client)), own_(!client_) {}
    ~JACKMIDIPorts() override
    {
        setOnAvailable(nullptr);
        close();
    }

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
        callbacks_ = std::move(callbacks);
        input_ = client_->registerPort(inputPortName.toStdString(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, true);
        destination_ = client_->registerPort(destinationName.toStdString(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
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
        return input_ >= 0 && client_->isOpen();
    }

    // The client connects (and remembers) by itself: the sources are what is connected now.
    QStringList connectSources() override
    {
        std::lock_guard lock(mutex_);
        return connectedLocked();
    }

    int sourceCount() const override
    {
        std::lock_guard lock(mutex_);
        return int(connectedLocked().size());
    }

    void setOnAvailable(std::function<void()> handler) override
    {
        std::lock_guard lock(mutex_);
        if (!client_ || own_)
            return; // a client of its own is opened, and asked again, by the controller
        if (availableSubscription_)
            client_->unsubscribe(std::exchange(availableSubscription_, 0));
        if (handler)
            availableSubscription_ = client_->subscribe([handler = std::move(handler)](AudioDeviceEvent event) {
                if (event == AudioDeviceEvent::interruptionEnded)
                    handler();
            });
    }

private:
    // The MIDI outputs connected to our two ports, in the server's order. Under mutex_.
    QStringList connectedLocked() const
    {
        QStringList names;
        jack_client_t* client = client_ && input_ >= 0 ? client_->handle() : nullptr;
        if (!client)
            return names;
        std::vector<std::string> peers;
        for (int index : {input_, destination_})
            for (std::string& peer : jackPeers(client, client_->port(index)))
                peers.push_back(std::move(peer));
        for (const std::string& port : jackPorts(client, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput))
            if (std::find(peers.begin(), peers.end(), port) != peers.end())
                names << QString::fromStdString(port);
        return names;
    }

    // Under mutex_.
    void closePorts()
    {
        if (!client_ || (input_ < 0 && destination_ < 0))
            return;
        client_->removeProcessHook(std::exchange(hook_, -1));
        client_->unsubscribePorts(portsSubscription_);
        client_->unregisterPort(std::exchange(input_, -1));
        client_->unregisterPort(std::exchange(destination_, -1));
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
    int availableSubscription_ = 0;
    Callbacks callbacks_;
    SpscRing<std::uint32_t, 4096> ring_; // messages from the process callback to the dispatcher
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
