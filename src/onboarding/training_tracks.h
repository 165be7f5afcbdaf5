#pragma once

#include "onboarding/qx_training.h"

#include <vector>

namespace sorv {

// Sorv's two training tracks, built once.
const std::vector<QXTraining::Track>& trainingTracks();

} // namespace sorv
