/*
 * Converts routings to their stored names and back, with the reverse lookup built on the forward
 * one so the two cannot disagree.
 */
#include "audio/input_routing.h"

namespace sorv {

QString rawValue(InputRouting routing)
{
    switch (routing) {
    case InputRouting::stereo12:
        return QStringLiteral("stereo12");
    case InputRouting::summed:
        return QStringLiteral("summed");
    case InputRouting::left:
        return QStringLiteral("left");
    case InputRouting::right:
        return QStringLiteral("right");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("stereo12");
}

std::optional<InputRouting> inputRoutingFromRaw(const QString& raw)
{
    for (InputRouting r : kAllInputRoutings)
        if (rawValue(r) == raw)
            return r;
    return std::nullopt;
}

} // namespace sorv
