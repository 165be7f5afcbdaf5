#pragma once

#include <cstdint>

namespace sorv::capture {

// Mirrors the port list of sorv_au.ttl; the two must change together.
inline constexpr const char* kPluginUri = "urn:sorv:SorvAU";
inline constexpr const char* kPanelUri = "urn:sorv:SorvAU#panel";

enum Port : uint32_t {
    portInLeft = 0,
    portInRight = 1,
    portOutLeft = 2,
    portOutRight = 3,
    portRecord = 4, // input, toggled: arm on a change to >= 0.5, disarm on a change below
    portSend = 5, // input trigger: a rise to >= 0.5 asks for a send
    portClear = 6, // input trigger: a rise to >= 0.5 asks for a clear
    portArmed = 7, // output: the arm state the recorder accepted
    portSending = 8, // output: an export is queued or running
    portSendResult = 9, // output: 0 nothing sent yet, 1 the last send was written, -1 it failed
    portHead = 10, // output: the head, in seconds
    portCount = 11,
};

} // namespace sorv::capture
