#include "platform/base/event_log.h"

#include "platform/base/system_log.h"

#include <chrono>
#include <cstdio>
#include <mutex>

namespace sorv {

namespace {

// Names of sketches and files reach the log: a control character in one must not start a line
// of its own (or rewrite the one shown), so each is written as an escape, and so is "\\".
void appendEscaped(std::string& line, std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02x", byte);
                line += escape;
            } else {
                line += c;
            }
        }
    }
}

} // namespace

std::string formatPerfLine(double elapsed, std::string_view event, std::string_view detail)
{
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%7.3f", elapsed);
    std::string line = "\u23F1  ";
    line += seconds;
    line += "s  ";
    appendEscaped(line, event);
    line += "  ";
    appendEscaped(line, detail);
    return line;
}

void perfLog(std::string_view event, std::string_view detail)
{
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    static const Clock::time_point start = now; // thread-safe one-time initialisation
    const double elapsed = std::chrono::duration<double>(now - start).count();

    const std::string line = formatPerfLine(elapsed, event, detail);
    SystemLog::info(line);

    static std::mutex stdoutLock;
    std::lock_guard guard(stdoutLock);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace sorv
