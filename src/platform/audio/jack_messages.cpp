/*
 * Sends libjack's error and info messages to the event log through one process-wide filter, which
 * holds back repeats while the server is away.
 */
#include "platform/audio/jack_messages.h"

#include "platform/audio/jack_uncancelled.h"
#include "platform/base/event_log.h"

#include <jack/jack.h>

namespace sorv {

bool JackMessageFilter::admit(std::string_view message)
{
    std::lock_guard lock(mutex_);
    // Texts are noted while the server is there too, so one logged before it left is already held
    // back at its first repeat.
    if (seen_.contains(message))
        return !away_;
    // With the set full, a new text can't be noted, so while the server is away it is dropped.
    if (seen_.size() >= kMaxKept)
        return !away_;
    seen_.emplace(message);
    return true;
}

void JackMessageFilter::serverAway()
{
    std::lock_guard lock(mutex_);
    away_ = true;
}

void JackMessageFilter::serverAnswered()
{
    std::lock_guard lock(mutex_);
    away_ = false;
    seen_.clear();
}

JackMessageFilter& jackMessageFilter()
{
    static JackMessageFilter filter; // libjack's handlers take no context: the process has one
    return filter;
}

namespace {

void logJackError(const char* message)
{
    if (message && jackMessageFilter().admit(message))
        perfLog("jack.error", message);
}

void logJackInfo(const char* message)
{
    if (message && jackMessageFilter().admit(message))
        perfLog("jack.info", message);
}

} // namespace

void routeJackMessagesToLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(uncancelled<&logJackError>);
        jack_set_info_function(uncancelled<&logJackInfo>);
    });
}

} // namespace sorv
