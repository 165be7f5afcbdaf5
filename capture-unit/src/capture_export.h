#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace sorv::capture {

// "Capture yyyy-MM-dd HH.mm.ss.SSS.caf" in local time (Gregorian, ASCII digits).
std::string captureFileName(std::chrono::system_clock::time_point when);

// Writes `frames` interleaved stereo frames of `tape` as a CAF file of 32-bit floats, in
// 8192-frame chunks. The file must not exist yet. It is flushed to disk and closed before
// this returns; true only when it was written whole.
bool writeCAF(const std::string& path, double sampleRate, int64_t frames, const float* tape);

struct ExportResult {
    bool ok = false;
    std::string path; // the final name when ok
};

// Writes the capture under its temporary name ".partial", then gives it its final name without
// ever replacing a file that has that name already: when the name of `when` is taken (another
// send in the same millisecond), the capture is numbered, "Capture ... .125 2.caf". Safe to
// call from several threads at once. On any failure no file is left behind.
ExportResult exportCapture(const std::string& folder, const float* tape, double sampleRate, int64_t frames,
                           std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

} // namespace sorv::capture
