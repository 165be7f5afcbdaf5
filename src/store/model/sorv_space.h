#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sorv {

// The acoustic room of a sketch. Stored as its raw string.
enum class SorvSpace { dry, tight, deep };

inline constexpr std::array<SorvSpace, 3> kAllSorvSpaces = {SorvSpace::dry, SorvSpace::tight, SorvSpace::deep};

constexpr std::string_view rawValue(SorvSpace space)
{
    switch (space) {
    case SorvSpace::tight:
        return "tight";
    case SorvSpace::deep:
        return "deep";
    case SorvSpace::dry:
        break;
    }
    return "dry";
}

// Exact match of "dry", "tight" or "deep"; nothing for any other string.
constexpr std::optional<SorvSpace> sorvSpaceFromRawValue(std::string_view raw)
{
    for (SorvSpace s : kAllSorvSpaces) {
        if (rawValue(s) == raw)
            return s;
    }
    return std::nullopt;
}

} // namespace sorv
