// Feeds arbitrary bytes to the family "registry.json" reader (a sibling app writes that file).
#include "round_trip.h"
#include "suite/suite_entry.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sorv::fuzz::checkRoundTrip(
        std::string_view(reinterpret_cast<const char*>(data), size),
        [](std::string_view t) { return sorv::decodeRegistry(QByteArray(t.data(), qsizetype(t.size()))); },
        [](const std::vector<sorv::SuiteEntry>& entries) { return sorv::encodeRegistry(entries); });
    return 0;
}
