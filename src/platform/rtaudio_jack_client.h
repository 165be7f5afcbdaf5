#pragma once

// The JACK client behind an RtAudio stream. RtAudio keeps it to itself, but a few things can only
// be done on the client: taking over the server's shutdown notice, so the client is not closed
// while libjack's own threads are still busy with the server's last messages.
//
// Threads: whoever owns the RtAudio object, while its stream is open.

#include <jack/jack.h>

class RtAudio;

namespace sorv {

// The open JACK stream's client; nullptr when `rt` holds no open JACK stream.
jack_client_t* jackClientOf(RtAudio& rt);

} // namespace sorv
