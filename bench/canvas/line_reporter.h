#pragma once

// A Google Benchmark reporter that prints one "name: value ms" line per run (mean wall time).

#include <benchmark/benchmark.h>

#include <cstdio>

namespace sorv::bench {

class LineReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            std::printf("%s: %.3f ms\n", r.benchmark_name().c_str(),
                        r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3);
    }
};

} // namespace sorv::bench
