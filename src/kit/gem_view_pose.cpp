#include "kit/gem_view_pose.h"

#include <cmath>
#include <numbers>

namespace sorv {

GemViewFrame gemViewFrame(const std::optional<QXDiamond::Pose>& fixedPose, bool reduceMotion, double period, double t)
{
    using QXDiamond::HaloStyle;
    const QXDiamond::Pose neutral; // spin 0.55, bob 0, halo 1, size 1, breath 1
    if (fixedPose)
        return {reduceMotion ? neutral : fixedPose->sanitized(), HaloStyle::radial, false};
    if (reduceMotion)
        return {neutral, HaloStyle::soft, false};
    QXDiamond::Pose pose;
    // fmod keeps the sign of t / period, as the turn does before the reference date.
    pose.spin = 2 * std::numbers::pi * std::fmod(t / period, 1.0);
    pose.bob = std::sin(2 * std::numbers::pi * t / kGemBobPeriod);
    pose.breath = 1;
    return {pose.sanitized(), HaloStyle::soft, true};
}

} // namespace sorv
