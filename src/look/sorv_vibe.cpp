/*
 * Maps vibes to their stored strings, drawing styles and picker lists through small constant
 * tables. The tables are indexed by enum number, so the order of the enums, of kAllSorvVibes and
 * of each table must change together.
 */
#include "look/sorv_vibe.h"

#include "platform/files/json_coding.h"

namespace sorv {

namespace {

// Stored settings hold these strings, so changing one makes earlier stored values unrecognised.
constexpr std::array<std::string_view, 7> kRawValues = {
    "calm", "waterfall", "sorv", "meadow", "drive", "strata", "wall",
};

// Indexed by vibe index: calm, waterfall, watercolor, grass, drive, strata, wall.
constexpr std::array<std::uint8_t, 7> kStyleIndex = {3, 6, 0, 1, 2, 4, 5};

// Indexed by style.
constexpr std::array<const char*, 7> kStyleNames = {
    "watercolor", "grass", "drive", "calm", "strata", "wall", "waterfall",
};

} // namespace

const char* styleName(WaveformStyle style)
{
    return std::size_t(style) < kStyleNames.size() ? kStyleNames[std::size_t(style)] : "?";
}

SorvVibe vibeAtIndex(int index)
{
    if (index < 0 || index >= int(kAllSorvVibes.size()))
        return SorvVibe::sorv;
    return kAllSorvVibes[std::size_t(index)];
}

std::string_view rawValue(SorvVibe v)
{
    // No bounds check: v must be one of the seven enumerators. The view points at a string literal
    // and stays valid for the whole run.
    return kRawValues[std::size_t(v)];
}

std::optional<SorvVibe> sorvVibeFromRawValue(std::string_view raw)
{
    for (std::size_t i = 0; i < kRawValues.size(); ++i) {
        if (kRawValues[i] == raw)
            return kAllSorvVibes[i];
    }
    return std::nullopt;
}

bool isExperimental(SorvVibe v)
{
    return v == SorvVibe::wall || v == SorvVibe::strata;
}

std::vector<SorvVibe> visibleCases(bool experimental)
{
    std::vector<SorvVibe> out;
    out.reserve(kAllSorvVibes.size());
    // strata and wall come last in the order, so even the shorter list has each vibe at its own
    // index.
    for (SorvVibe v : kAllSorvVibes) {
        if (experimental || !isExperimental(v))
            out.push_back(v);
    }
    return out;
}

WaveformStyle styleOf(SorvVibe v)
{
    // For example meadow is vibe 3, kStyleIndex[3] is 1, and style 1 is grass.
    return WaveformStyle(kStyleIndex[std::size_t(v)]);
}

nlohmann::ordered_json jsonSorvVibe(SorvVibe v)
{
    return std::string(rawValue(v));
}

SorvVibe sorvVibeFromStored(std::string_view raw)
{
    if (auto v = sorvVibeFromRawValue(raw))
        return *v;
    if (raw == "brick")
        return SorvVibe::waterfall;
    return SorvVibe::sorv;
}

SorvVibe decodeSorvVibe(const nlohmann::ordered_json& value, const char* what)
{
    return sorvVibeFromStored(decodeString(value, what));
}

} // namespace sorv
