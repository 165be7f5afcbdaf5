#pragma once

// A test's standard output and error held while it lives. An assertion that fails meanwhile
// returns from the test with the capture still open: the capture then ends as the test does and
// what it held, the failure's own message among it, is passed on to the real output.
//
// Threads: made, released and destroyed on the test's thread.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

namespace sorv::test {

class CapturedOutput {
public:
    struct Text {
        std::string out;
        std::string err;
    };

    CapturedOutput()
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    ~CapturedOutput()
    {
        if (!held_)
            return;
        const Text text = release();
        std::fputs(text.out.c_str(), stdout);
        std::fputs(text.err.c_str(), stderr);
        std::fflush(stdout);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Ends the capture: what was written to each meanwhile.
    Text release()
    {
        held_ = false;
        Text text;
        text.err = testing::internal::GetCapturedStderr();
        text.out = testing::internal::GetCapturedStdout();
        return text;
    }

    // Ends the capture: what was written to standard output meanwhile. What went to standard error
    // is passed on to the real one, where it would have gone without the capture.
    std::string releaseOut()
    {
        Text text = release();
        std::fputs(text.err.c_str(), stderr);
        return std::move(text.out);
    }

private:
    bool held_ = true;
};

} // namespace sorv::test
