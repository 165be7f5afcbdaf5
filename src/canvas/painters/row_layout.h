#pragma once

// Packs takes into horizontal rows so that takes overlapping in time sit on different rows,
// and sizes the rows in the canvas.

#include "store/model/waveform_layer.h"

#include <optional>
#include <vector>

namespace sorv {

struct RowAssignment {
    int row = 0;
    bool explicitPosition = false;
};

struct RowLayout {
    std::vector<RowAssignment> assignments; // one per committed layer
    std::optional<int> liveRow;
    int rowCount = 1;
};

struct RowMetrics {
    double amplitude = 0.0;
    double step = 0.0;
    double firstRowY = 0.0; // centre of row r is firstRowY − step × r
};

RowLayout rowLayout(const std::vector<WaveformLayer>& layers, const WaveformLayer* liveLayer, bool liveHasExplicitY);

RowMetrics rowHeight(int rowCount, double height, double verticalMargin, double stepRatio, double maxLayerAmplitude);

} // namespace sorv
