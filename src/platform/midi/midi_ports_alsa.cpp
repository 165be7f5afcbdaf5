// The ALSA sequencer: client "SorvMIDI" with a writable input port subscribed to every readable
// source and a second writable port as the destination other programs play into. A reader thread
// takes events off the client's queue; the system announce port tells it about new and departed
// ports.

#include "platform/midi/midi_ports.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <thread>

namespace sorv {

namespace {

// seq_ doubles as the open flag: open() returns early while it is set, close() and forEachSource()
// while it is null. The reader thread runs from open() to close() and makes both callbacks, so
// neither may call close(), which would have the thread join itself.
class ALSAMIDIPorts final : public MIDIPorts {
public:
    ~ALSAMIDIPorts() override { close(); }

    bool open(const QString& clientName, const QString& inputPortName, const QString& destinationName,
              Callbacks callbacks) override
    {
        if (seq_)
            return true;
        // Duplex because close() also sends an event through this handle. Mode 0 is blocking, so
        // the reader sleeps in snd_seq_event_input() until something arrives.
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
            seq_ = nullptr;
            return false;
        }
        snd_seq_set_client_name(seq_, clientName.toUtf8().constData());
        callbacks_ = std::move(callbacks);
        // Capabilities are seen from the other clients: they write to these ports and may
        // subscribe to do so.
        const unsigned caps = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
        const unsigned type = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;
        input_ = snd_seq_create_simple_port(seq_, inputPortName.toUtf8().constData(), caps, type);
        destination_ = snd_seq_create_simple_port(seq_, destinationName.toUtf8().constData(), caps, type);
        // Subscribed after both ports exist, so their own creation isn't reported back as a setup
        // change.
        if (input_ >= 0)
            snd_seq_connect_from(seq_, input_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        // Set before the thread starts, or read() could see false and end at once.
        running_ = true;
        reader_ = std::thread([this] { read(); });
        return true;
    }

    void close() override
    {
        if (!seq_)
            return;
        // Cleared before the wake-up event goes out: a reader that took the event while this was
        // still true would go back to waiting, and the join below would hang.
        running_ = false;
        // Wake the reader with an event to ourselves, then wait for it.
        if (input_ >= 0) {
            snd_seq_event_t ev;
            snd_seq_ev_clear(&ev);
            snd_seq_ev_set_source(&ev, input_);
            snd_seq_ev_set_dest(&ev, snd_seq_client_id(seq_), input_);
            snd_seq_ev_set_direct(&ev);
            ev.type = SND_SEQ_EVENT_USR0;
            snd_seq_event_output_direct(seq_, &ev);
        }
        // The reader uses seq_ and callbacks_ without a lock, so both stay intact until it has
        // ended.
        if (reader_.joinable())
            reader_.join();
        if (destination_ >= 0)
            snd_seq_delete_simple_port(seq_, destination_);
        if (input_ >= 0)
            snd_seq_delete_simple_port(seq_, input_);
        snd_seq_close(seq_);
        seq_ = nullptr;
        input_ = destination_ = -1;
        callbacks_ = {};
    }

    bool isOpen() const override { return seq_ != nullptr; }

    QStringList connectSources() override
    {
        QStringList names;
        forEachSource([&](int client, int port, const char* clientName, const char* portName) {
            // The result isn't checked, so a source subscribed by an earlier call is listed again
            // all the same.
            snd_seq_connect_from(seq_, input_, client, port);
            if (clientName && portName)
                names << QString::fromUtf8(clientName) + QStringLiteral(":") + QString::fromUtf8(portName);
        });
        return names;
    }

    int sourceCount() const override
    {
        int n = 0;
        const_cast<ALSAMIDIPorts*>(this)->forEachSource([&](int, int, const char*, const char*) { ++n; });
        return n;
    }

private:
    template <class F>
    void forEachSource(F visit)
    {
        if (!seq_)
            return;
        const int self = snd_seq_client_id(seq_);
        snd_seq_client_info_t* client;
        snd_seq_port_info_t* port;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        // -1 starts the walk before the first client; the port walk below restarts the same way
        // for each client.
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(seq_, client) >= 0) {
            const int id = snd_seq_client_info_get_client(client);
            // The system client is skipped because its announce port is already subscribed in
            // open() and is no MIDI source.
            if (id == self || id == SND_SEQ_CLIENT_SYSTEM)
                continue;
            snd_seq_port_info_set_client(port, id);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(seq_, port) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(port);
                // Both bits are needed: a port with READ but not SUBS_READ can't be subscribed to,
                // so it is passed over.
                if ((caps & (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)) !=
                        (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ) ||
                    (caps & SND_SEQ_PORT_CAP_NO_EXPORT))
                    continue;
                visit(id, snd_seq_port_info_get_port(port), snd_seq_client_info_get_name(client),
                      snd_seq_port_info_get_name(port));
            }
        }
    }

    void read()
    {
        while (running_.load()) {
            snd_seq_event_t* ev = nullptr;
            // ev points into the library's own buffer, so handle() copies what it needs before the
            // next input call.
            if (snd_seq_event_input(seq_, &ev) < 0 || !ev)
                continue;
            std::vector<std::uint32_t> words;
            // Gathers what the last read already brought in: with 0 the pending check looks only
            // at the library's buffer and fetches nothing more, so a burst becomes one receive
            // call.
            do {
                if (!running_.load())
                    return;
                handle(*ev, words);
            } while (snd_seq_event_input_pending(seq_, 0) > 0 && snd_seq_event_input(seq_, &ev) >= 0 && ev);
            if (!words.empty() && callbacks_.receive)
                callbacks_.receive(std::move(words));
        }
    }

    void handle(const snd_seq_event_t& ev, std::vector<std::uint32_t>& words)
    {
        switch (ev.type) {
        case SND_SEQ_EVENT_NOTEON:
            words.push_back(umpWord(0x90 | ev.data.note.channel, ev.data.note.note, ev.data.note.velocity));
            break;
        case SND_SEQ_EVENT_NOTEOFF:
            words.push_back(umpWord(0x80 | ev.data.note.channel, ev.data.note.note, ev.data.note.velocity));
            break;
        case SND_SEQ_EVENT_CONTROLLER:
            words.push_back(umpWord(0xb0 | ev.data.control.channel, std::uint8_t(ev.data.control.param),
                                    std::uint8_t(ev.data.control.value)));
            break;
        // The program number is in value, not param; the message has no second data byte, hence
        // the 0.
        case SND_SEQ_EVENT_PGMCHANGE:
            words.push_back(umpWord(0xc0 | ev.data.control.channel, std::uint8_t(ev.data.control.value), 0));
            break;
        case SND_SEQ_EVENT_KEYPRESS:
            words.push_back(umpWord(0xa0 | ev.data.note.channel, ev.data.note.note, ev.data.note.velocity));
            break;
        case SND_SEQ_EVENT_CHANPRESS:
            words.push_back(umpWord(0xd0 | ev.data.control.channel, std::uint8_t(ev.data.control.value), 0));
            break;
        case SND_SEQ_EVENT_PITCHBEND: {
            // The sequencer's bend runs from -8192 to 8191, the MIDI message's from 0 to 16383. A
            // centred 0 becomes 8192, sent as low 0x00 and high 0x40.
            const int v = ev.data.control.value + 8192;
            words.push_back(umpWord(0xe0 | ev.data.control.channel, std::uint8_t(v & 0x7f), std::uint8_t(v >> 7)));
            break;
        }
        // Subscription changes are announced under other types and fall to default, so
        // connectSources() doesn't set off setupChanged by itself.
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_PORT_EXIT:
        case SND_SEQ_EVENT_CLIENT_START:
        case SND_SEQ_EVENT_CLIENT_EXIT:
            if (callbacks_.setupChanged)
                callbacks_.setupChanged();
            break;
        default:
            break;
        }
    }

    snd_seq_t* seq_ = nullptr;
    int input_ = -1;
    int destination_ = -1;
    Callbacks callbacks_;
    std::atomic<bool> running_{false};
    std::thread reader_;
};

} // namespace

std::unique_ptr<MIDIPorts> makeALSAMIDIPorts()
{
    return std::make_unique<ALSAMIDIPorts>();
}

} // namespace sorv
