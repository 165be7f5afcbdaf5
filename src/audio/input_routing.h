#pragma once

// Which input channels feed the input processor's passes.

#include <QMetaType>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace sorv {

enum class InputRouting : std::uint8_t { stereo12, summed, left, right };

inline constexpr std::array<InputRouting, 4> kAllInputRoutings{InputRouting::stereo12, InputRouting::summed,
                                                               InputRouting::left, InputRouting::right};

// The stored raw value: "stereo12", "summed", "left", "right".
QString rawValue(InputRouting routing);
// No value for any other string.
std::optional<InputRouting> inputRoutingFromRaw(const QString& raw);

} // namespace sorv

Q_DECLARE_METATYPE(sorv::InputRouting)
