#pragma once

// The system's MIDI as the controller sees it: one client with an input port connected to the
// sources and a destination other programs can play into. On the ALSA sequencer when the machine
// has one (every source is connected), otherwise as JACK MIDI ports on the process's JACK client,
// where the patchbay is the user's: the physical sources are connected as they first appear, and
// what the user connects or disconnects is kept (see jack_client.h).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sorv {

class MIDIPorts {
public:
    struct Callbacks {
        // MIDI 1.0 channel-voice messages as Universal MIDI Packet words (message type 2), in
        // arrival order. Called on a MIDI thread of the backend, never the real-time one.
        std::function<void(std::vector<std::uint32_t> words)> receive;
        // Sources appeared or went away. Called on a MIDI thread of the backend.
        std::function<void()> setupChanged;
    };

    virtual ~MIDIPorts() = default;

    // Creates the client, its input port and the destination. False when the client can't be
    // made; nothing is left open then.
    virtual bool open(const QString& clientName, const QString& inputPortName, const QString& destinationName,
                      Callbacks callbacks) = 0;
    // Disposes of the destination, the input port and the client. Callbacks stop before it returns.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Connects the sources to the input port as the backend does (every one, again, on ALSA) and
    // returns the display names of those connected, in source order; a source without a readable
    // name is connected but not named.
    virtual QStringList connectSources() = 0;
    virtual int sourceCount() const = 0;
    // `handler` is told (on a thread of the backend) when an open that failed may now succeed: the
    // JACK server the process waits for came up. Null stops it; once that returns, it is not
    // called any more.
    virtual void setOnAvailable(std::function<void()> handler) { (void)handler; }
};

class JackClient;

// The ALSA sequencer when /dev/snd/seq exists, else JACK MIDI on `jack` (the process's client;
// without one, a client of its own named at open).
std::unique_ptr<MIDIPorts> makeSystemMIDIPorts(std::shared_ptr<JackClient> jack = nullptr);
std::unique_ptr<MIDIPorts> makeALSAMIDIPorts();
std::unique_ptr<MIDIPorts> makeJACKMIDIPorts(std::shared_ptr<JackClient> jack = nullptr);

// A MIDI 1.0 channel message (status byte and up to two data bytes) as a UMP word of type 2.
inline std::uint32_t umpWord(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    return 0x20000000u | (std::uint32_t(status) << 16) | (std::uint32_t(data1 & 0x7f) << 8) | (data2 & 0x7fu);
}

} // namespace sorv
