#pragma once

// Marks a function that runs on the host's real-time audio thread: it never allocates, locks,
// logs, throws or touches a file.
#define SORV_RT
