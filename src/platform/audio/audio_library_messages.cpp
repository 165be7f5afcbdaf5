/*
 * Installs process-wide handlers that turn libjack's and libasound's messages into event log
 * lines. Each handler passes its text through one shared filter, which drops repeats between
 * serverAway() and serverAnswered().
 */
#include "platform/audio/audio_library_messages.h"

#include "platform/audio/jack_uncancelled.h"
#include "platform/base/event_log.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cstdarg>
#include <cstdio>

namespace sorv {

bool AudioLibraryMessageFilter::admit(std::string_view message)
{
    std::lock_guard lock(mutex_);
    if (seen_.contains(message))
        return !away_;
    if (seen_.size() >= kMaxKept)
        return !away_;
    // Kept even while a server answers, because libjack complains during the failed look, before
    // serverAway() is called: that first line is logged, and the same one at the next look is
    // dropped.
    seen_.emplace(message);
    return true;
}

void AudioLibraryMessageFilter::serverAway()
{
    std::lock_guard lock(mutex_);
    away_ = true;
}

void AudioLibraryMessageFilter::serverAnswered()
{
    std::lock_guard lock(mutex_);
    away_ = false;
    seen_.clear();
}

AudioLibraryMessageFilter& audioLibraryMessageFilter()
{
    static AudioLibraryMessageFilter filter; // the libraries' handlers take no context: the process has one
    return filter;
}

namespace {

void logJackError(const char* message)
{
    if (message && audioLibraryMessageFilter().admit(message))
        perfLog("jack.error", message);
}

void logJackInfo(const char* message)
{
    if (message && audioLibraryMessageFilter().admit(message))
        perfLog("jack.info", message);
}

// libasound's line, as its own handler would print it after "ALSA lib ".
void logAlsaError(const char* file, int line, const char* function, int err, const char* format, ...)
{
    char message[512];
    int length =
        std::snprintf(message, sizeof message, "%s:%d:(%s) ", file ? file : "?", line, function ? function : "?");
    if (length < 0)
        return;
    // snprintf returns the length it wanted, not what fitted: with 600 the prefix alone has filled
    // the buffer, and the subtraction below would wrap.
    if (std::size_t(length) < sizeof message && format) {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(message + length, sizeof message - std::size_t(length), format, arguments);
        va_end(arguments);
    }
    // The error's text is added to a string, so the 512-byte limit can't cut it off.
    std::string text = message;
    if (err != 0)
        text += std::string(": ") + snd_strerror(err);
    if (audioLibraryMessageFilter().admit(text))
        perfLog("alsa.error", text);
}

} // namespace

void routeAudioLibraryMessagesToLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(uncancelled<&logJackError>);
        jack_set_info_function(uncancelled<&logJackInfo>);
        snd_lib_error_set_handler(&logAlsaError);
    });
}

} // namespace sorv
