#include "platform/rtaudio_jack_client.h"

#include <rtaudio/RtAudio.h>

#include <string_view>

// What RtAudio stores for a JACK stream is private to its source; what is read here (the stream
// handle, whose first member is the client) was checked against this release. A different
// release must be checked again before this builds.
static_assert(std::string_view(RTAUDIO_VERSION) == "5.2.0", "check RtApiJack's stream handle in this RtAudio");

namespace sorv {

namespace {

// Pointers to protected members, taken through derived classes that are never instantiated.
struct ApiOf : RtAudio {
    static constexpr auto member = &ApiOf::rtapi_;
};
struct StreamOf : RtApi {
    static constexpr auto member = &StreamOf::stream_;
};

// RtApiJack's stream handle starts with the client.
struct JackHandleHead {
    jack_client_t* client;
};

} // namespace

jack_client_t* jackClientOf(RtAudio& rt)
{
    if (rt.getCurrentApi() != RtAudio::UNIX_JACK || !rt.isStreamOpen())
        return nullptr;
    RtApi* api = rt.*ApiOf::member;
    const void* handle = (api->*StreamOf::member).apiHandle;
    return handle ? static_cast<const JackHandleHead*>(handle)->client : nullptr;
}

} // namespace sorv
