#pragma once

#include <string>
#include <string_view>

namespace sorv {

// The app's one trace facility: "⏱  %7.3fs  <event>  <detail>" to standard output (unbuffered)
// and to syslog. Seconds count from the first logged event. Callable from any thread except the
// real-time audio thread. Never pass a secret, a password or a request body.
void perfLog(std::string_view event, std::string_view detail = {});

// The line perfLog writes for an event logged `elapsed` seconds after the first one.
std::string formatPerfLine(double elapsed, std::string_view event, std::string_view detail);

} // namespace sorv
