/*
 * Maps touch positions to clamped canvas fractions and sorts touches into taps and scrubs. The
 * first dragChanged sets an anchor, a later one far enough from it starts the scrub, and dragEnded
 * reads and clears that state. Loop handles keep their own start value.
 */
#include "canvas/painters/canvas_gesture.h"

#include "canvas/painters/brush_waveform_state.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

// min(v, 1) first, then a negative result raised to 0 (a NaN ends at 0 as well).
double clampFraction(double v)
{
    const double m = std::min(v, 1.0);
    return m > 0.0 ? m : 0.0;
}

} // namespace

CanvasFractions canvasFractions(const BrushWaveformState& s, double x, double y)
{
    const double w = s.timelineWidth();
    const double h = s.height;
    // With w = 400, edgePad = 0, zoomX = 2 and zoomCenter = 0.5, x = 300 gives 0.5 + 0.25 / 2 =
    // 0.625.
    return CanvasFractions{clampFraction(s.zoomCenter + ((x - s.edgePad) / w - 0.5) / s.zoomX),
                           clampFraction((y / h - 0.5) / s.zoomY + s.zoomCenterY)};
}

void CanvasGesture::abandon()
{
    // The engine would otherwise keep scrubbing with playback paused.
    if (scrubMoved && onScrubEnd)
        onScrubEnd();
    // Without an anchor, a lift right after this reports no tap, and the next change anchors
    // afresh.
    scrubAnchorX.reset();
    scrubMoved = false;
}

void CanvasGesture::dragChanged(const BrushWaveformState& s, double x, double y)
{
    if (s.zoomInteracting) {
        abandon();
        return;
    }
    const CanvasFractions f = canvasFractions(s, x, y);
    if (!scrubAnchorX) {
        scrubAnchorX = x;
        scrubMoved = false;
        return;
    }
    if (!scrubMoved) {
        // A distance equal to the threshold still counts as a tap.
        if (std::abs(x - *scrubAnchorX) <= s.scrubMovementThreshold)
            return;
        scrubMoved = true;
        if (onScrubStart)
            onScrubStart(f.fx, f.fy);
        return;
    }
    if (onScrubChange)
        onScrubChange(f.fx, f.fy);
}

void CanvasGesture::dragEnded(const BrushWaveformState& s, double x, double y)
{
    if (s.zoomInteracting) {
        abandon();
        return;
    }
    const CanvasFractions f = canvasFractions(s, x, y);
    if (scrubMoved) {
        if (onScrubEnd)
            onScrubEnd();
    } else if (scrubAnchorX && onTap) {
        onTap(f.fx, f.fy);
    }
    scrubAnchorX.reset();
    scrubMoved = false;
}

double LoopHandleDrag::changed(double frac, double translationX, double timelineWidth, double zoomX)
{
    // The translation is a total, so adding it to an already moved fraction would count it twice.
    if (!dragStartFrac)
        dragStartFrac = frac;
    return clampFraction(*dragStartFrac + translationX / timelineWidth / std::max(zoomX, 1.0));
}

} // namespace sorv
