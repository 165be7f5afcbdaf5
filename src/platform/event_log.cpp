/*
 * Stamps each event with the seconds since the first perfLog call and sends the same line to the
 * system log and stdout.
 */
#include "platform/event_log.h"

#include "platform/system_log.h"

#include <chrono>
#include <cstdio>
#include <mutex>

namespace sorv {

std::string formatPerfLine(double elapsed, std::string_view event, std::string_view detail)
{
    char seconds[64];
    // Pads to seven characters, so 1.5 becomes "  1.500" and columns align below 1000 s.
    std::snprintf(seconds, sizeof seconds, "%7.3f", elapsed);
    std::string line = "\u23F1  ";
    line += seconds;
    line += "s  ";
    line += event;
    line += "  ";
    line += detail;
    return line;
}

void perfLog(std::string_view event, std::string_view detail)
{
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    // The first call's own reading becomes the start, so that call logs 0.000.
    static const Clock::time_point start = now; // thread-safe one-time initialisation
    const double elapsed = std::chrono::duration<double>(now - start).count();

    const std::string line = formatPerfLine(elapsed, event, detail);
    SystemLog::info(line);

    static std::mutex stdoutLock;
    // Keeps a line and its newline together when threads log at once.
    std::lock_guard guard(stdoutLock);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace sorv
