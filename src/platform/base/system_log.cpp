/*
 * Passes lines to syslog, opening the connection once, on the first call.
 */
#include "platform/base/system_log.h"

#include <mutex>
#include <string>

#include <syslog.h>

namespace sorv::SystemLog {

void info(std::string_view line)
{
    static std::once_flag opened;
    std::call_once(opened, [] { ::openlog("sorv", LOG_PID | LOG_NDELAY, LOG_USER); });
    // A string_view need not end in a null, which "%s" relies on.
    const std::string text(line);
    ::syslog(LOG_INFO, "%s", text.c_str());
}

} // namespace sorv::SystemLog
