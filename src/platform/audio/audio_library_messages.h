#pragma once

// What the audio libraries would print to standard error goes to the app's event log instead:
// libjack's messages ("Cannot connect to server socket …", "jack server is not running or cannot
// be started") as "jack.error" and "jack.info" lines, libasound's ("ALSA lib pcm.c:…:(…) Unknown
// PCM default", from the fallback to ALSA and the sequencer) as "alsa.error" lines. While no JACK
// server answers, both say the same things at every look for one (libasound as the fallback is
// tried): each message is logged once from the time a look found no server until a server answers
// again.
//
// Each library keeps one handler of each kind for the whole process and calls it without a
// context, so the routing is the process's: routeAudioLibraryMessagesToLog() installs it (once),
// and the process's JACK client tells it when a look found no server and when one answered.
//
// Threads: any non-real-time thread; the libraries call the handlers on the thread that runs into
// the trouble (never libjack's real-time one for these). The filter is under a lock of its own.

#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace sorv {

// Which of the libraries' messages reach the log.
class AudioLibraryMessageFilter {
public:
    // Whether `message` is logged now: always while a server answers; while none does, only the
    // first time since one last answered.
    bool admit(std::string_view message);
    // A look for a server found none; every message from now on is logged once.
    void serverAway();
    // A server answered: messages are logged each time again.
    void serverAnswered();

private:
    // A cap on the distinct messages kept: past it, the waiting is logged no further.
    static constexpr std::size_t kMaxKept = 64;

    std::mutex mutex_;
    bool away_ = false;
    std::set<std::string, std::less<>> seen_;
};

// Sends libjack's and libasound's messages to the event log through the process's filter, from
// now on.
void routeAudioLibraryMessagesToLog();
// The process's filter, which the JACK client tells of its looks for a server.
AudioLibraryMessageFilter& audioLibraryMessageFilter();

} // namespace sorv
