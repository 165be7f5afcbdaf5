#pragma once

// The folder the running program was started from, resolved once while the program loads
// (before main), so what the app keeps beside itself is found there for the process's whole
// life. Read later, "/proc/self/exe" no longer names a folder once the program file was replaced
// or removed under the running process (a package upgrade does that): the link's text then ends
// in " (deleted)" and resolving it fails, which would leave a relative path behind.
//
// Threads: any; the value never changes.

#include <string>

namespace sorv {

struct ProgramFolder {
    std::string path; // absolute, without a trailing slash (except "/"); empty when unresolved
    std::string error; // why it could not be resolved; empty when it was
};

const ProgramFolder& programFolder();

} // namespace sorv
