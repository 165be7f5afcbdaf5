#pragma once

// The one rule for JACK clients in this process: open and close them one at a time, under
// jackClientLock(), and let a client's notification thread finish what it was sent before the
// client is closed.
//
// Why: libjack (jack2) ends a closing client's notification thread by asynchronous cancellation.
// That thread takes a lock shared by every client of the process while it handles another
// client's arrival or departure (notifications the server sends without waiting for them); cut
// off there, it leaves the lock taken, and the close itself, and every later open or close in the
// process, waits on it for ever. A client closed just after another one of ours arrived or left
// (an engine closed just after the MIDI client opened, the MIDI client closed just after the
// engine at quit, a device probe closed while the other thread opened a client) still has that
// notification to handle. Activating a client waits for its notification thread to answer, after
// everything sent to it before, so a deactivate and activate just before the close drains it;
// the lock keeps any other client of ours from arriving or leaving between that and the close.
//
// Threads: any; never from a JACK callback (the lock is held across calls that wait on the server).

#include <mutex>

namespace sorv {

inline std::mutex& jackClientLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace sorv
