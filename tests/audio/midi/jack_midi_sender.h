#pragma once

// A JACK client with one MIDI output port that plays a note (on, then off) in its next process
// cycle whenever a test asks: a source plugged into the running JACK server, as a controller
// would be.

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cstdint>
#include <string>

#include <unistd.h>

namespace sorv::test {

class JackMIDISender {
public:
    // Opens the client "<name>" with the output `port` and activates it; ok() says whether it
    // worked. A `physical` port is what a bridge to a hardware keyboard registers.
    explicit JackMIDISender(const char* name, const char* port = "out", bool physical = false)
    {
        jack_status_t status{};
        client_ = jack_client_open(name, JackNoStartServer, &status);
        if (!client_)
            return;
        const unsigned long flags = JackPortIsOutput | (physical ? JackPortIsPhysical | JackPortIsTerminal : 0);
        out_ = jack_port_register(client_, port, JACK_DEFAULT_MIDI_TYPE, flags, 0);
        jack_set_process_callback(client_, &JackMIDISender::process, this);
        active_ = out_ && jack_activate(client_) == 0;
    }
    ~JackMIDISender()
    {
        if (!client_)
            return;
        if (active_)
            jack_deactivate(client_);
        jack_client_close(client_);
    }
    JackMIDISender(const JackMIDISender&) = delete;
    JackMIDISender& operator=(const JackMIDISender&) = delete;

    // Whether a JACK server answers at all.
    static bool serverRunning()
    {
        // A name of this process's own: libjack names a client's socket after the client alone,
        // so one name probed at once on two servers gets one of them refused.
        const std::string name = "sorv-midi-probe-" + std::to_string(::getpid());
        jack_status_t status{};
        jack_client_t* probe = jack_client_open(name.c_str(), JackNoStartServer, &status);
        if (!probe)
            return false;
        jack_client_close(probe);
        return true;
    }

    bool ok() const { return active_; }
    bool connected() const { return out_ && jack_port_connected(out_) > 0; }
    // The output's full name ("<client>:<port>").
    std::string portName() const { return out_ ? jack_port_name(out_) : std::string(); }
    // Note `note` on the first channel, velocity 100, then its note-off.
    void play(std::uint8_t note) { pending_.store(int(note) + 1); }

private:
    static int process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<JackMIDISender*>(arg);
        void* buffer = jack_port_get_buffer(self->out_, frames);
        jack_midi_clear_buffer(buffer);
        const int pending = self->pending_.exchange(0);
        if (pending > 0) {
            const auto note = static_cast<unsigned char>(pending - 1);
            const unsigned char on[3] = {0x90, note, 100};
            const unsigned char off[3] = {0x80, note, 0};
            jack_midi_event_write(buffer, 0, on, 3);
            jack_midi_event_write(buffer, 1, off, 3);
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    bool active_ = false;
    std::atomic<int> pending_{0};
};

} // namespace sorv::test
