/*
 * Turns a stream of occurrences into few log lines by keeping two tallies, one for the whole run
 * and one that restarts at each summary.
 */
#include "audio/repeated_event_log.h"

#include <utility>

namespace sorv {

RepeatedEventLog::RepeatedEventLog(Wording wording, Write write, double summaryEvery, double quietEnd)
    : wording_(std::move(wording)), write_(std::move(write)), summaryEvery_(summaryEvery), quietEnd_(quietEnd)
{}

void RepeatedEventLog::occurred(double now, double amount, const std::string& firstLine)
{
    // Closes a run that has already gone quiet, so that this occurrence opens a new one.
    tick(now);
    lastAt_ = now;
    if (!running_) {
        running_ = true;
        startedAt_ = lineAt_ = now;
        whole_ = {1, amount, 0};
        sinceLine_ = {};
        write_(firstLine);
        return;
    }
    ++whole_.times;
    whole_.amount += amount;
    ++sinceLine_.times;
    sinceLine_.amount += amount;
    // With both limits at 10 seconds, occurrences at 0, 3 and 11 write a summary at 11 of 2 times
    // over 11 seconds; the first had its own line.
    if (now - lineAt_ >= summaryEvery_) {
        sinceLine_.seconds = now - lineAt_;
        write_(wording_.summary(sinceLine_));
        sinceLine_ = {};
        lineAt_ = now;
    }
}

void RepeatedEventLog::tick(double now)
{
    if (!running_ || now - lastAt_ < quietEnd_)
        return;
    running_ = false;
    // A lone occurrence said all there was in its own line.
    if (whole_.times < 2)
        return;
    whole_.seconds = lastAt_ - startedAt_;
    write_(wording_.ended(whole_));
}

} // namespace sorv
