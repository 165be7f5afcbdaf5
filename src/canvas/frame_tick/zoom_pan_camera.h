#pragma once

// The recording canvas's camera: the zoom, vertical pan and camera centre drawn this frame, the
// targets they ease toward, and the gesture handlers that move those targets. Handlers only set
// targets and flags; the frame tick eases the drawn values one step per frame. Fractions are of
// the timeline (x) and of the content height (y). Plain C++; main thread only.

#include <optional>

namespace sorv {

struct ZoomPanCamera {
    // Drawn this frame, and where each is heading.
    double zoomX = 1.0;
    double zoomXTarget = 1.0;
    // While set the auto-zoom leaves zoomXTarget alone (a pinch sets it, a take start clears it).
    bool userZoomed = false;
    double zoomY = 1.0;
    double zoomYTarget = 1.0;
    double camX = 0.5;
    // A centre the user chose by scrolling or on the strip; none follows the cursor.
    std::optional<double> camXUser;
    double panY = 0.5;
    double panYTarget = 0.5;

    // Gestures.
    bool twoFingersDown = false;
    bool zoomInteracting = false;
    double zoomXAtPinchStart = 1.0;
    double zoomYAtPinchStart = 1.0;
    // The content height held under the fingers during a calm pinch.
    std::optional<double> zoomAnchorContentY;
    bool panActive = false;
    double panYAtDragStart = 0.5;
    bool scrollActive = false;
    double camXAtScrollStart = 0.5;
    double panYAtScrollStart = 0.5;

    static constexpr double kMaxZoomX = 64.0;
    static constexpr double kMaxZoomY = 8.0;
    // Seconds of timeline one screen width shows before the auto-zoom steps in.
    static constexpr double kSecondsPerScreen = 7.5;
    // Points of finger travel that pan one whole content height at zoom 1.
    static constexpr double kPanPointsPerHeight = 350.0;

    // Half the visible window's width as a timeline fraction.
    double halfSpan() const;
    // Calm pans over the whole height; other vibes keep the window inside it, using the
    // horizontal zoom for the vertical clamp too.
    double clampPanY(double v, bool calm) const;

    // A pinch step: `scale` for one-axis vibes, `scaleX`, `scaleY` about `anchorY` (0…1 of the
    // canvas height) in calm. Non-finite values are dropped, so no target ever becomes NaN.
    void pinchZoom(double scale, double scaleX, double scaleY, double anchorY, bool calm);
    void pinchEnd();
    // A two-finger pan that has moved `dy` points since it began.
    void panVertical(double dy, bool calm);
    void panEnd();
    // A pointer scroll that has moved `dxFraction` of the canvas width and `dy` points since it
    // began: the camera jumps and stays pinned there.
    void scroll(double dxFraction, double dy, bool calm);
    void scrollEnd();

    // Frame steps.
    void autoZoom(double timelineSeconds);
    void easeZoom();
    // Eases the centre toward the pinned centre, the cursor, the overdub marker or the middle.
    void easeCamera(std::optional<double> cursor, std::optional<double> overdubFraction);
    void easePan(bool calm);

    // What the canvas is handed.
    double canvasZoomY(bool calm) const { return calm ? zoomY : zoomX; }
    double canvasCentreX() const;
    double canvasCentreY(bool calm) const { return clampPanY(panY, calm); }
    // The visible window as the timeline strip shows it.
    double windowCentre() const;
    double windowWidth() const;

private:
    double panZoom(bool calm) const;
};

} // namespace sorv
