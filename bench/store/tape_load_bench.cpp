// Opens a long sketch's tape as the recording screen does (a tape of the file's length plus two
// minutes, each piece's pages made before the file's reader fills it) and reports its memory peak,
// and how much of the tape sits on huge pages, against the
// tape's size: the file is read once into the tape, so the peak should stay near one tape (goal
// ≤ 1.2×). The peak is the
// process's high-water mark (VmHWM), reset just before the load. It also times the tape's loudest
// sample both ways: taken from each piece as it lands, and by a second pass over the whole tape a
// few seconds after it is in, in CPU seconds of the thread (on a virtual machine whose hypervisor keeps the page tables, pages
// untouched for seconds are slow to touch again), beside the CPU seconds the reads themselves cost
// (the kernel's copy into the tape), which the loudness should stay well under. Prints
// "name: value unit" lines.
//
//   bench_tape_load [minutes] [folder]      (default: 30 minutes, a temporary folder under /tmp)
#include "store/model/sorv_tape.h"
#include "store/model/tape_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// This thread's CPU time in nanoseconds: what a pass costs, whatever else the machine runs.
std::int64_t threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A field of /proc/self/status in kB, or -1.
long statusKb(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Writes `frames` stereo frames of a quiet tone as raw floats, a piece at a time.
bool writeTape(const QString& path, std::int64_t frames)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    std::vector<float> piece(2 * 48000);
    for (std::int64_t done = 0; done < frames;) {
        const std::int64_t n = std::min<std::int64_t>(frames - done, 48000);
        for (std::int64_t i = 0; i < n; ++i)
            piece[std::size_t(2 * i)] = piece[std::size_t(2 * i + 1)] =
                0.1f * float(std::sin(2.0 * M_PI * 220.0 * double(done + i) / 48000.0));
        if (f.write(reinterpret_cast<const char*>(piece.data()), n * 8) != n * 8)
            return false;
        done += n;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double minutes = argc > 1 ? std::atof(argv[1]) : 30.0;
    QTemporaryDir tmp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/tape-load-XXXXXX"
                               : QStringLiteral("/tmp/sorv-tape-load-XXXXXX"));
    if (!tmp.isValid() || !(minutes > 0.0)) {
        std::fprintf(stderr, "usage: bench_tape_load [minutes] [folder]\n");
        return 2;
    }
    const auto frames = std::int64_t(minutes * 60.0 * 48000.0);
    const QString path = tmp.filePath("tape.f32");
    if (!writeTape(path, frames)) {
        std::fprintf(stderr, "can't write %s\n", qPrintable(path));
        return 1;
    }
    const double tapeMb = double(frames) * 8.0 / 1e6;
    // Resets the high-water mark to the present resident size (Linux 4.0 and later).
    {
        std::ofstream("/proc/self/clear_refs") << "5";
    }
    const long before = statusKb("VmRSS");
    QElapsedTimer t;
    t.start();
    auto reader = sorv::TapeReader::open(path, false);
    auto made = reader ? sorv::SorvTape::make(reader->frames(), 48000.0, 120.0)
                       : sorv::FileResult<std::shared_ptr<sorv::SorvTape>>(reader.error());
    if (!made) {
        std::fprintf(stderr, "can't open the tape\n");
        return 1;
    }
    sorv::SorvTape& tape = **made;
    float peakWhileLoading = 0.0f;
    std::int64_t peakWhileLoadingNs = 0;
    std::int64_t readNs = 0;
    while (!reader->done()) {
        const std::int64_t at = tape.writeEnd();
        tape.mapAhead(at, sorv::TapeReader::kPieceFrames);
        const std::int64_t readStart = threadCpuNs();
        auto got = reader->readNext(tape.buffer() + at * sorv::SorvTape::channels, sorv::TapeReader::kPieceFrames);
        readNs += threadCpuNs() - readStart;
        if (!got || *got == 0) {
            std::fprintf(stderr, "can't read the tape\n");
            return 1;
        }
        tape.setWriteEnd(at + *got);
        const std::int64_t before = threadCpuNs();
        peakWhileLoading = std::max(peakWhileLoading, tape.peak(at, at + *got));
        peakWhileLoadingNs += threadCpuNs() - before;
    }
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const std::int64_t secondStart = threadCpuNs();
    const float peakAfterLoad = tape.peak();
    const double secondPass = double(threadCpuNs() - secondStart) / 1e9;
    const long peak = statusKb("VmHWM");
    std::ifstream rollup("/proc/self/smaps_rollup");
    long hugeKb = 0;
    for (std::string line; std::getline(rollup, line);)
        if (line.rfind("AnonHugePages:", 0) == 0)
            hugeKb = std::stol(line.substr(14));
    const std::string name = "tape_load_" + std::to_string(int(std::lround(minutes))) + "min";
    std::printf("%s_tape: %.1f MB\n", name.c_str(), tapeMb);
    std::printf("%s_peak: %.1f MB\n", name.c_str(), double(peak - before) * 1.024 / 1000.0);
    std::printf("%s_peak_per_tape: %.2f x\n", name.c_str(), double(peak - before) * 1024.0 / 1e6 / tapeMb);
    std::printf("%s_time: %.3f s\n", name.c_str(), seconds);
    std::printf("%s_on_huge_pages: %.1f MB\n", name.c_str(), double(hugeKb) * 1.024 / 1000.0);
    std::printf("%s_loudness_while_loading: %.3f s\n", name.c_str(), double(peakWhileLoadingNs) / 1e9);
    std::printf("%s_loudness_second_pass: %.3f s\n", name.c_str(), secondPass);
    std::printf("%s_read_cpu: %.3f s\n", name.c_str(), double(readNs) / 1e9);
    return tape.writeEnd() == frames && peakWhileLoading == peakAfterLoad ? 0 : 1;
}
