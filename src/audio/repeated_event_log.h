#pragma once

// The log lines of an event that can repeat for as long as a condition lasts (a server that keeps
// running late, one starved of the processor): the first occurrence is logged as it comes, then a
// summary at most every `summaryEvery` seconds while they keep coming, and one when they stop
// (no occurrence for `quietEnd` seconds), so a reader sees when it began, how it went and when it
// ended without a line for each.
//
// Main thread (any one thread); the caller passes the time and is asked to write each line.

#include <cstdint>
#include <functional>
#include <string>

namespace sorv {

class RepeatedEventLog {
public:
    // What came since the last line, or over the whole run for the closing one: how many times,
    // the sum of the amounts they came with, and over how many seconds.
    struct Tally {
        std::uint64_t times = 0;
        double amount = 0;
        double seconds = 0;
    };
    struct Wording {
        // The summary while it lasts, and the closing line.
        std::function<std::string(const Tally& since)> summary;
        std::function<std::string(const Tally& whole)> ended;
    };
    using Write = std::function<void(const std::string& detail)>;

    static constexpr double kSummaryEvery = 10.0;
    static constexpr double kQuietEnd = 10.0;

    RepeatedEventLog(Wording wording, Write write, double summaryEvery = kSummaryEvery, double quietEnd = kQuietEnd);

    // One occurrence at `now` (seconds on any steady clock), with `amount` to sum and the line it
    // gets when it is the first of a run.
    void occurred(double now, double amount, const std::string& firstLine);
    // Time passes: a run with no occurrence for quietEnd seconds has ended.
    void tick(double now);
    bool running() const { return running_; }

private:
    Wording wording_;
    Write write_;
    double summaryEvery_;
    double quietEnd_;
    bool running_ = false;
    double startedAt_ = 0;
    double lastAt_ = 0; // the last occurrence
    double lineAt_ = 0; // the last line written
    Tally whole_;
    Tally sinceLine_;
};

} // namespace sorv
