#pragma once

// The gem cursor's feel (breath, halo and spin springs, the spin, the dither-in arrival) and
// the overlay pass that steps it, places the gem and draws it over the cursor line.

#include "canvas/painters/brush_waveform_state.h"
#include "canvas/painters/qx_diamond.h"
#include "look/qx_dither_in.h"

#include <QRectF>

#include <optional>

class QPainter;

namespace sorv {

namespace QXJuice {
struct Spring {
    double x = 0.0;
    double v = 0.0;
    // Exact for any step length, so long frames stay stable.
    void step(double target, double dt, double omega, double zeta);
    friend bool operator==(const Spring&, const Spring&) = default;
};
} // namespace QXJuice

class CursorFeel {
public:
    QXJuice::Spring breath{1.0, 0.0};
    QXJuice::Spring halo{0.0, 0.0};
    QXJuice::Spring rate{1.0, 0.0};
    QXDiamond::Spin spin;
    QXDitherIn::Arrival arrival{true, 0.0};
    std::optional<double> last;
};

struct CursorGemLayout {
    QRectF rect;
    double lineX = 0.0;
    double centreY = 0.0;
    double halfExtent = 0.0;
    bool lineVisible = false;
    bool pinned = false;
    bool gemVisible = false;
};

// The side of the gem's drawing square at breath 1 (gemRect(0, 0, 32, 0)).
double gemReferenceSide();

// Steps the springs and the spin for the frame at `now` (level already clamped to 0…1).
void stepCursorFeel(CursorFeel& feel, const BrushWaveformState& s, double now, double level);

// True when the gem's next frame would look like its last one at any later date: Reduce Motion
// is on (no spin, bob or arrival) and its breath and halo springs have settled where Reduce
// Motion holds them.
bool gemStill(const BrushWaveformState& s, const CursorFeel& feel);

// Where the gem and its line go this frame, in canvas coordinates.
CursorGemLayout cursorGemLayout(const BrushWaveformState& s, const CursorFeel& feel, double fraction,
                                double leftEdgeInWindow);

// One frame of the gem cursor: where it goes, how it stands, and how long since it arrived.
struct GemCursorFrame {
    CursorGemLayout layout;
    QXDiamond::Pose pose;
    double elapsed = 0.0;
};
// The overlay pass's work before it draws: steps the feel for `now`, lays the gem out and poses
// it; the arrival starts on the first frame the gem shows.
GemCursorFrame stepGemCursor(const BrushWaveformState& s, double now, CursorFeel& feel, double level, double fraction,
                             double leftEdgeInWindow);

// The cursor line's pieces above and below the gem, in canvas coordinates; none when the line is
// hidden or the gem pinned.
struct GemCursorLine {
    bool visible = false;
    QRectF above, below;
};
GemCursorLine gemCursorLine(const CursorGemLayout& layout, double height);

// The overlay pass: steps the feel, lays out and draws the gem on a painter whose origin is
// `overhang` points left of the canvas's left edge. Returns the layout it drew.
CursorGemLayout paintOverlay(QPainter& p, const BrushWaveformState& s, double now, CursorFeel& feel, const Rgba& tint,
                             double level, double fraction, double leftEdgeInWindow, double overhang = 32.0);

void drawGemCursor(QPainter& p, const CursorGemLayout& layout, const Rgba& tint, const QXDiamond::Pose& pose,
                   double height, double elapsed, double scale);

} // namespace sorv
