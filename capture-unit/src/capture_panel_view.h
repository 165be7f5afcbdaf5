#pragma once

#include "capture_panel_model.h"

#include <cairo.h>

namespace sorv::capture {

struct PanelRect {
    double x = 0, y = 0, w = 0, h = 0;
    bool contains(double px, double py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Where each part of the panel sits for a panel of the given size (480 × 320 by default): the
// takes strip on top, then the row with arm, time, meter, send and clear.
struct PanelLayout {
    PanelRect strip, arm, time, meter, send, clear;
    static PanelLayout forSize(double width, double height);
};

enum class PanelHit { none, strip, arm, send, clear };
PanelHit hitTest(const PanelLayout& layout, double x, double y);

// Draws the whole panel; it only reads the model.
void drawPanel(cairo_t* cr, const CapturePanelModel& model, double width, double height);

} // namespace sorv::capture
