#pragma once

// The seven vibes: the visual mood of the whole app. Their order is the vibe's index
// everywhere (vibeIndex, pickers, the style table).

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

enum class SorvVibe : std::uint8_t { calm, waterfall, sorv, meadow, drive, strata, wall };

// The canvas's drawing styles.
enum class WaveformStyle : std::uint8_t { watercolor, grass, drive, calm, strata, wall, waterfall };
inline constexpr std::array<WaveformStyle, 7> kAllWaveformStyles = {
    WaveformStyle::watercolor, WaveformStyle::grass, WaveformStyle::drive,     WaveformStyle::calm,
    WaveformStyle::strata,     WaveformStyle::wall,  WaveformStyle::waterfall,
};
// The style's name in lower case ("watercolor", "grass", …), as tools and the event log write it.
const char* styleName(WaveformStyle style);

inline constexpr std::array<SorvVibe, 7> kAllSorvVibes = {
    SorvVibe::calm,  SorvVibe::waterfall, SorvVibe::sorv, SorvVibe::meadow,
    SorvVibe::drive, SorvVibe::strata,    SorvVibe::wall,
};

constexpr int vibeIndexOf(SorvVibe v)
{
    return int(v);
}
// The vibe at an index; out-of-range indices give sorv.
SorvVibe vibeAtIndex(int index);

std::string_view rawValue(SorvVibe v);
// Exact, case-sensitive match of a raw value; nothing for any other string ("brick" included).
std::optional<SorvVibe> sorvVibeFromRawValue(std::string_view raw);

// calm, waterfall, sorv, meadow, drive — plus strata and wall when experimental mode is on.
bool isExperimental(SorvVibe v);
std::vector<SorvVibe> visibleCases(bool experimental);

WaveformStyle styleOf(SorvVibe v);

// Stored form: the raw value as one string.
nlohmann::ordered_json jsonSorvVibe(SorvVibe v);
// Lenient decoding of a stored vibe: a raw value gives its vibe, the old name "brick" gives
// waterfall, any other string gives sorv. Throws JsonDecodeError when the value is no string.
SorvVibe decodeSorvVibe(const nlohmann::ordered_json& value, const char* what = "vibe");
// The same rule for a string already in hand.
SorvVibe sorvVibeFromStored(std::string_view raw);

} // namespace sorv
