/*
 * Picks the MIDI backend at each call; with the ALSA sequencer present, `jack` goes unused.
 */
#include "platform/midi/midi_ports.h"

#include <QFileInfo>

namespace sorv {

std::unique_ptr<MIDIPorts> makeSystemMIDIPorts(std::shared_ptr<JackClient> jack)
{
    if (QFileInfo::exists(QStringLiteral("/dev/snd/seq")))
        return makeALSAMIDIPorts();
    return makeJACKMIDIPorts(std::move(jack));
}

} // namespace sorv
