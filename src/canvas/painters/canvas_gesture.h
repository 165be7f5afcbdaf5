#pragma once

// The canvas's touch logic: a touch that travels more than the scrub threshold horizontally
// becomes a scrub, any other touch a tap; while the owner pinches or pans the camera it
// stands aside. Loop handles turn a drag into a new loop fraction. Positions are in canvas
// points; results are timeline and height fractions. A pinch that takes over forgets the touch
// and ends a scrub that had started. Main thread only.

#include <functional>
#include <optional>

namespace sorv {

struct BrushWaveformState;

struct CanvasFractions {
    double fx = 0.0;
    double fy = 0.0;
};

// The inverse of the canvas's camera, clamped to 0…1.
CanvasFractions canvasFractions(const BrushWaveformState& s, double x, double y);

class CanvasGesture {
public:
    std::function<void(double, double)> onTap;
    std::function<void(double, double)> onScrubStart;
    std::function<void(double, double)> onScrubChange;
    std::function<void()> onScrubEnd;

    // Every change of the touch, its first contact included.
    void dragChanged(const BrushWaveformState& s, double x, double y);
    // The touch lifted at (x, y).
    void dragEnded(const BrushWaveformState& s, double x, double y);
    // Forgets the drag; a scrub that had started is ended (a pinch took over).
    void abandon();

    std::optional<double> scrubAnchorX;
    bool scrubMoved = false;
};

// A loop handle's drag: the handle follows only when the owner feeds the fraction back.
class LoopHandleDrag {
public:
    // Returns the new fraction for a drag that has moved `translationX` points since it began.
    double changed(double frac, double translationX, double timelineWidth, double zoomX);
    void ended() { dragStartFrac.reset(); }

    std::optional<double> dragStartFrac;
};

} // namespace sorv
