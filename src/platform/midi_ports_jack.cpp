// JACK MIDI: the client's two input ports ("SorvIn", connected to every MIDI output of the
// server, and the destination port others connect to). The process callback only copies message
// bytes into a lock-free ring and posts a semaphore; a dispatch thread turns them into words.

#include "platform/jack_clients.h"
#include "platform/midi_ports.h"
#include "platform/realtime.h"
#include "platform/spsc_ring.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <QByteArray>

#include <atomic>
#include <semaphore>
#include <thread>

namespace sorv {

namespace {

class JACKMIDIPorts final : public MIDIPorts {
public:
    ~JACKMIDIPorts() override { close(); }

    bool open(const QString& clientName, const QString& inputPortName, const QString& destinationName,
              Callbacks callbacks) override
    {
        std::lock_guard lock(jackClientLock());
        if (client_)
            return true;
        jack_status_t status{};
        client_ = jack_client_open(clientName.toUtf8().constData(), JackNoStartServer, &status);
        if (!client_)
            return false;
        callbacks_ = std::move(callbacks);
        input_ =
            jack_port_register(client_, inputPortName.toUtf8().constData(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        destination_ = jack_port_register(client_, destinationName.toUtf8().constData(), JACK_DEFAULT_MIDI_TYPE,
                                          JackPortIsInput, 0);
        jack_set_process_callback(client_, &JACKMIDIPorts::process, this);
        jack_set_port_registration_callback(client_, &JACKMIDIPorts::portRegistered, this);
        running_ = true;
        dispatcher_ = std::thread([this] { dispatch(); });
        if (jack_activate(client_) != 0) {
            closeClient();
            return false;
        }
        return true;
    }

    void close() override
    {
        std::lock_guard lock(jackClientLock());
        closeClient();
    }

    bool isOpen() const override { return client_ != nullptr; }

    QStringList connectSources() override
    {
        QStringList names;
        if (!client_)
            return names;
        const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
        const QByteArray inputName = jack_port_name(input_);
        for (int i = 0; ports && ports[i]; ++i) {
            jack_port_t* port = jack_port_by_name(client_, ports[i]);
            if (!port || jack_port_is_mine(client_, port))
                continue;
            if (!jack_port_connected_to(input_, ports[i]))
                jack_connect(client_, ports[i], inputName.constData());
            names << QString::fromUtf8(ports[i]);
        }
        if (ports)
            jack_free(ports);
        return names;
    }

    int sourceCount() const override
    {
        if (!client_)
            return 0;
        const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
        int n = 0;
        for (int i = 0; ports && ports[i]; ++i) {
            jack_port_t* port = jack_port_by_name(client_, ports[i]);
            n += port && !jack_port_is_mine(client_, port);
        }
        if (ports)
            jack_free(ports);
        return n;
    }

private:
    // Under jackClientLock().
    void closeClient()
    {
        if (!client_)
            return;
        // Deactivating and activating again drains the client's notifications (see
        // jack_clients.h); the close deactivates it and the server drops its ports.
        jack_deactivate(client_);
        jack_activate(client_);
        jack_client_close(client_);
        client_ = nullptr;
        input_ = destination_ = nullptr;
        running_ = false;
        wake_.release();
        if (dispatcher_.joinable())
            dispatcher_.join();
        callbacks_ = {};
    }

    // JACK's real-time thread.
    SORV_RT static int process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<JACKMIDIPorts*>(arg);
        bool any = false;
        for (jack_port_t* port : {self->input_, self->destination_}) {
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
        return 0;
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

    static void portRegistered(jack_port_id_t, int, void* arg)
    {
        auto* self = static_cast<JACKMIDIPorts*>(arg);
        if (self->callbacks_.setupChanged)
            self->callbacks_.setupChanged();
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* input_ = nullptr;
    jack_port_t* destination_ = nullptr;
    Callbacks callbacks_;
    SpscRing<std::uint32_t, 4096> ring_; // messages from the process callback to the dispatcher
    std::counting_semaphore<> wake_{0};
    std::atomic<bool> running_{false};
    std::thread dispatcher_;
};

} // namespace

std::unique_ptr<MIDIPorts> makeJACKMIDIPorts()
{
    return std::make_unique<JACKMIDIPorts>();
}

} // namespace sorv
