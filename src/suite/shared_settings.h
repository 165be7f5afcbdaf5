#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorv {

// Settings every app of the family shares. Values live in the family group's defaults suite so
// a sibling app sees them; every write is mirrored into this app's own settings, which serve as
// the fallback while the group's suite has no value. No state of its own: each call opens the
// suite afresh.
namespace SharedSettings {

enum class Key {
    inputDeviceUID,
    inputGain,
    monitorOn,
    bufferFrames,
    thresholdDB,
    preRollSec,
    postRollSec,
    locationStamp,
};

const std::vector<Key>& allKeys();
QString rawValue(Key key);
std::optional<Key> keyFromRaw(const QString& raw);

std::optional<QString> string(Key key);
float floatValue(Key key, float fallback);
std::int64_t intValue(Key key, std::int64_t fallback);
bool boolValue(Key key, bool fallback);
// Stores `value` under the key in the group's suite, then in the app's settings. An invalid
// (null) QVariant removes the key from both.
void set(const QVariant& value, Key key);

} // namespace SharedSettings
} // namespace sorv
