#pragma once

// The fixture of live tests on the JACK dummy server: the rig's server (or a private one), this
// process's JACK clients pointed at it for the test's length, an engine started on a client of
// its own, and a test client that plays a sine into a client's inputs and records its outputs.
// Without the server a test is skipped, or fails under CI (missing_server.h). A fixture built on
// this one that sets up more calls LiveJackTest::SetUp() first and stops when it skipped or failed.
//
// Threads: the test's thread only.

#include "jack_rig.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace sorv {
class SorvAudioEngine;
}

namespace sorv::test {

class LiveJackTest : public ::testing::Test {
protected:
    void SetUp() override;

    const std::string& serverName() const { return server_.name(); }
    // Starts `engine` on a client named "<prefix>-<pid>" and waits until it runs; returns that
    // name, or an empty one when the engine did not come to run.
    std::string startEngine(SorvAudioEngine& engine, const std::string& prefix);
    // A test client wired both ways to `client`, playing a sine of `hz` at `amplitude`; null when
    // it could not open or wire.
    std::unique_ptr<JackTestClient> playInto(const std::string& client, double hz, float amplitude,
                                             double recordSeconds = 4.0);

private:
    LiveServer server_;
    std::optional<ServerEnv> env_;
};

} // namespace sorv::test
