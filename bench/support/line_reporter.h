#pragma once

// A Google Benchmark reporter that prints one "name: value unit" line per run, the form every
// benchmark of the project reports in.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace sorv::bench {

class LineReporter : public benchmark::BenchmarkReporter {
public:
    enum class Clock { wall, cpu };
    enum class Unit { ns, ms };

    explicit LineReporter(Clock clock = Clock::wall, Unit unit = Unit::ms, int decimals = 3)
        : clock_(clock), unit_(unit), decimals_(decimals)
    {}

    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const double raw = clock_ == Clock::wall ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
            const double seconds = raw / benchmark::GetTimeUnitMultiplier(r.time_unit);
            const double value = unit_ == Unit::ns ? seconds * 1e9 : seconds * 1e3;
            std::printf("%s: %.*f %s\n", r.benchmark_name().c_str(), decimals_, value, unit_ == Unit::ns ? "ns" : "ms");
        }
    }

private:
    Clock clock_;
    Unit unit_;
    int decimals_;
};

} // namespace sorv::bench
