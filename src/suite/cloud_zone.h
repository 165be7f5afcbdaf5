#pragma once

#include <QString>

#include <array>
#include <optional>

namespace sorv {

// The family's record zones: one for the suite and one per family app. The raw value is the
// zone's name on the server and in the change-token keys, so it never changes.
enum class CloudZone { suite, hobb, vindle, strofe, sorv, cardolumen, tessiwark, morvelin };

inline constexpr std::array<CloudZone, 8> allCloudZones = {
    CloudZone::suite, CloudZone::hobb,       CloudZone::vindle,    CloudZone::strofe,
    CloudZone::sorv,  CloudZone::cardolumen, CloudZone::tessiwark, CloudZone::morvelin,
};

QString zoneRawValue(CloudZone zone);
// Exact match on the raw value; any other name is no zone.
std::optional<CloudZone> zoneFromRawValue(const QString& name);

} // namespace sorv
