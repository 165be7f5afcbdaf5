#pragma once

#include <string_view>

namespace sorv::SystemLog {

// Sends one line to syslog at info level (identity "sorv", facility user). Thread-safe.
void info(std::string_view line);

} // namespace sorv::SystemLog
