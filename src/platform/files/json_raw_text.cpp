#include "platform/files/json_raw_text.h"

namespace sorv {
namespace {

// The subtype that marks a binary value as raw JSON text (binary values have no JSON form).
constexpr std::uint64_t kRawTextSubtype = 0x534a; // "SJ"

} // namespace

Json jsonRawText(std::string_view text)
{
    return Json::binary(Json::binary_t::container_type(text.begin(), text.end()), kRawTextSubtype);
}

std::optional<std::string_view> rawJsonText(const Json& value)
{
    if (!value.is_binary())
        return std::nullopt;
    const Json::binary_t& bytes = value.get_binary();
    if (!bytes.has_subtype() || bytes.subtype() != kRawTextSubtype)
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace sorv
