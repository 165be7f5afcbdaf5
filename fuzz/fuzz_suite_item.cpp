// Feeds arbitrary bytes to the reader of a shared item's "suite.json" (any family app writes it).
#include "round_trip.h"
#include "suite/suite_item.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sorv::fuzz::checkRoundTrip(
        std::string_view(reinterpret_cast<const char*>(data), size),
        [](std::string_view t) { return sorv::SuiteItem::decode(t); },
        [](const sorv::SuiteItem& item) { return sorv::encodeJson(item.toJson()); });
    return 0;
}
