// Figures for the capture plug-in: what a render block costs (typical and worst), what the
// panel's poll costs with twelve full takes, how long preparing the tape and exporting a full
// tape take. Prints "name: value unit" lines.
#include "capture_export.h"
#include "capture_recorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace sorv::capture;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU time of this thread: on a busy shared machine wall time mostly measures the other processes.
double threadSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

} // namespace

int main()
{
    const double rate = 48000;
    auto start = Clock::now();
    CaptureRecorder recorder;
    recorder.prepare(rate);
    std::printf("capture.prepare_tape_48k: %.1f ms\n", secondsSince(start) * 1e3);
    std::printf("capture.tape_memory_48k: %.1f MB\n", double(recorder.capacityFrames()) * 8 / 1e6);

    std::vector<float> left(256), right(256);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = 0.5f * std::sin(float(i) * 0.05f);
        right[i] = -left[i];
    }
    const float* buffers[2] = {left.data(), right.data()};
    recorder.requestArm(1.0f);
    // Timed in batches of 64 blocks: a clock read can cost as much as a block on a virtual machine.
    // CPU time, so the figures say what the recorder costs, not how busy the machine was.
    std::vector<double> batchTimes;
    const int64_t blocks = recorder.capacityFrames() / 256;
    for (int64_t b = 0; b + 64 <= blocks; b += 64) {
        if (b > 0 && b % (blocks / 12) < 64)
            recorder.seek(recorder.headFrames()); // twelve takes
        const double t = threadSeconds();
        for (int i = 0; i < 64; ++i)
            recorder.record(buffers, 2, 256);
        batchTimes.push_back((threadSeconds() - t) / 64);
    }
    std::sort(batchTimes.begin(), batchTimes.end());
    std::printf("capture.record_block_256_median: %.0f ns\n", batchTimes[batchTimes.size() / 2] * 1e9);
    std::printf("capture.record_block_256_worst_batch_mean: %.0f ns\n", batchTimes.back() * 1e9);

    const double pollStart = threadSeconds();
    size_t levels = 0;
    for (int i = 0; i < 100; ++i)
        for (const auto& take : recorder.takeSnapshots())
            levels += take.levels.size();
    std::printf("capture.poll_snapshots_12_takes: %.1f us (%zu levels)\n", (threadSeconds() - pollStart) * 1e6 / 100,
                levels / 100);

    const std::string folder =
        std::filesystem::temp_directory_path() / ("sorv-capture-bench-" + std::to_string(::getpid()));
    start = Clock::now();
    const ExportResult result = exportCapture(folder, recorder.tape(), rate, recorder.lengthFrames());
    const double exportSeconds = secondsSince(start);
    std::printf("capture.export_full_tape_48k: %.0f ms\n", exportSeconds * 1e3);
    std::printf("capture.export_rate: %.0f MB/s\n", double(recorder.lengthFrames()) * 8 / 1e6 / exportSeconds);
    std::filesystem::remove_all(folder);
    return result.ok ? 0 : 1;
}
