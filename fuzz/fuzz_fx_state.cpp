// Feeds arbitrary bytes to the saved effect-chain state and to the family's shared effect patch.
#include "audio/fx_chain_state.h"
#include "audio/shared_fx_patch.h"
#include "round_trip.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sorv::fuzz::checkRoundTrip(text, sorv::decodeFXChainState, sorv::encodeFXChainState);
    sorv::fuzz::checkRoundTrip(text, sorv::decodeSharedFXPatch, sorv::encodeSharedFXPatch);
    return 0;
}
