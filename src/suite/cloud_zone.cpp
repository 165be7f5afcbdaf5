/*
 * Maps each zone to its fixed name and back. The names are spelled out, not derived from the
 * enumerators: morvelin is "quistrobane".
 */
#include "suite/cloud_zone.h"

namespace sorv {

QString zoneRawValue(CloudZone zone)
{
    // Without a default case a compiler can warn when a new zone has no name here.
    switch (zone) {
    case CloudZone::suite:
        return QStringLiteral("suite");
    case CloudZone::hobb:
        return QStringLiteral("hobb");
    case CloudZone::vindle:
        return QStringLiteral("vindle");
    case CloudZone::strofe:
        return QStringLiteral("strofe");
    case CloudZone::sorv:
        return QStringLiteral("sorv");
    case CloudZone::cardolumen:
        return QStringLiteral("cardolumen");
    case CloudZone::tessiwark:
        return QStringLiteral("tessiwark");
    case CloudZone::morvelin:
        return QStringLiteral("quistrobane");
    }
    return {};
}

// Searches allCloudZones, so a zone left out of that array would never be found.
std::optional<CloudZone> zoneFromRawValue(const QString& name)
{
    for (CloudZone zone : allCloudZones) {
        if (zoneRawValue(zone) == name)
            return zone;
    }
    return std::nullopt;
}

} // namespace sorv
