#pragma once

// Reports of timed callbacks in the benchmarks' "name: value unit" lines: the distribution against
// the period, the slowest callbacks one by one, and every callback as a CSV line.
//
// Threads: any, on records no longer being written.

#include "callback_meter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorv::bench {

inline double percentile(const std::vector<std::uint32_t>& sorted, double p)
{
    const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)] / 1000.0;
}

inline void printDistribution(const char* tag, std::vector<std::uint32_t> ns, double periodUs)
{
    if (ns.empty()) {
        std::printf("callbacks_%s: 0 callbacks\n", tag);
        return;
    }
    // Where the slowest callback fell, and how many took over half the period: a lone stall and a
    // steady tail call for different causes.
    const auto slowest = std::max_element(ns.begin(), ns.end());
    const double slowestAtSeconds = double(slowest - ns.begin()) * periodUs / 1e6;
    const auto overHalf =
        std::count_if(ns.begin(), ns.end(), [&](std::uint32_t d) { return d / 1000.0 > periodUs / 2; });
    std::sort(ns.begin(), ns.end());
    const double max = ns.back() / 1000.0;
    std::printf("callbacks_%s: %zu callbacks\n", tag, ns.size());
    std::printf("callback_median_%s: %.1f us\n", tag, percentile(ns, 0.5));
    std::printf("callback_p99_%s: %.1f us\n", tag, percentile(ns, 0.99));
    std::printf("callback_p99.99_%s: %.1f us\n", tag, percentile(ns, 0.9999));
    std::printf("callback_max_%s: %.1f us\n", tag, max);
    std::printf("callback_max_of_period_%s: %.1f %%\n", tag, 100.0 * max / periodUs);
    std::printf("callback_max_at_%s: %.2f s\n", tag, slowestAtSeconds);
    std::printf("callbacks_over_half_period_%s: %ld callbacks\n", tag, static_cast<long>(overHalf));
}

// The slowest callbacks one by one, and what the thread did in all of them together: faults,
// switches and time off the CPU tell a stall of computing from one of waiting.
inline void printSlowest(const char* tag, const std::vector<CallbackRecord>& records, double periodUs,
                         const std::function<std::optional<double>(const CallbackRecord&)>& stealAround)
{
    if (records.empty())
        return;
    std::uint64_t minor = 0, major = 0, voluntary = 0, involuntary = 0, offCpuOver100us = 0;
    for (const auto& r : records) {
        minor += r.minorFaults;
        major += r.majorFaults;
        voluntary += r.voluntarySwitches;
        involuntary += r.involuntarySwitches;
        offCpuOver100us += r.wallNs > r.cpuNs + 100000;
    }
    std::printf("callback_faults_%s: %llu minor, %llu major\n", tag, (unsigned long long)minor,
                (unsigned long long)major);
    std::printf("callback_switches_%s: %llu voluntary, %llu involuntary\n", tag, (unsigned long long)voluntary,
                (unsigned long long)involuntary);
    std::printf("callbacks_off_cpu_over_100us_%s: %llu callbacks\n", tag, (unsigned long long)offCpuOver100us);
    std::vector<std::size_t> order(records.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const std::size_t shown = std::min<std::size_t>(5, order.size());
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(shown), order.end(),
                      [&](std::size_t a, std::size_t b) { return records[a].wallNs > records[b].wallNs; });
    for (std::size_t k = 0; k < shown; ++k) {
        const auto& r = records[order[k]];
        const auto steal = stealAround ? stealAround(r) : std::nullopt;
        const std::string stealText = steal ? ", steal " + std::to_string(int(*steal + 0.5)) + " ms around it" : "";
        std::printf("slow_callback_%s_%zu: wall %.1f us (%.1f %%), cpu %.1f us, faults %u/%u, switches %u/%u, "
                    "cpu#%d%s, at %.2f s, monotonic %.6f s\n",
                    tag, k + 1, r.wallNs / 1000.0, 100.0 * r.wallNs / 1000.0 / periodUs, r.cpuNs / 1000.0,
                    unsigned(r.minorFaults), unsigned(r.majorFaults), unsigned(r.voluntarySwitches),
                    unsigned(r.involuntarySwitches), int(r.cpu), stealText.c_str(),
                    (r.startNs - records.front().startNs) / 1e9, r.startNs / 1e9);
    }
}

// Every callback as a line, for a closer look at where the slow ones fall.
inline void writeRecords(const char* path, const std::vector<CallbackRecord>& records)
{
    std::FILE* file = std::fopen(path, "w");
    if (!file)
        return;
    std::fprintf(file, "start_ns,wall_ns,cpu_ns,minor_faults,major_faults,voluntary,involuntary,cpu\n");
    for (const auto& r : records)
        std::fprintf(file, "%llu,%u,%u,%u,%u,%u,%u,%d\n", (unsigned long long)r.startNs, r.wallNs, r.cpuNs,
                     unsigned(r.minorFaults), unsigned(r.majorFaults), unsigned(r.voluntarySwitches),
                     unsigned(r.involuntarySwitches), int(r.cpu));
    std::fclose(file);
}

} // namespace sorv::bench
