#pragma once

// What the self-animating gem draws at a moment: a fixed pose (radial halo), a still neutral
// pose under Reduce Motion (soft halo), or a turn every `period` seconds and a bob every 2.2 s
// from absolute time (soft halo), so two gems with one period turn in step.

#include "canvas/painters/qx_diamond.h"

#include <optional>

namespace sorv {

struct GemViewFrame {
    QXDiamond::Pose pose;
    QXDiamond::HaloStyle halo = QXDiamond::HaloStyle::soft;
    // Whether the view redraws on every display frame.
    bool animated = false;
};

constexpr double kGemBobPeriod = 2.2;

// `t` is seconds since the clock's reference date.
GemViewFrame gemViewFrame(const std::optional<QXDiamond::Pose>& fixedPose, bool reduceMotion, double period, double t);

} // namespace sorv
