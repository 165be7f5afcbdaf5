/*
 * Picks ALSA when its sequencer device node exists, and JACK otherwise.
 */
#include "platform/midi_ports.h"

#include <QFileInfo>

namespace sorv {

std::unique_ptr<MIDIPorts> makeSystemMIDIPorts()
{
    if (QFileInfo::exists(QStringLiteral("/dev/snd/seq")))
        return makeALSAMIDIPorts();
    return makeJACKMIDIPorts();
}

} // namespace sorv
