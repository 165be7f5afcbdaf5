#pragma once

// What the open sketch keeps of the canvas's camera between the canvas and the parts that hand
// it back to the auto-zoom: the horizontal zoom, whether a pinch set it, the pan the user holds
// (none: the camera follows the cursor) and the time an overdub will start at, marked on the
// canvas. The canvas writes them as the user zooms, pans and taps; a take, the transport and the
// loop let go of the pan, a take start of the pinch, a commit of the overdub mark.
//
// Threads: main thread only. It belongs to a RecordingSession.

#include <optional>

namespace sorv {

class SessionCamera {
public:
    double zoomX() const { return zoomX_; }
    void setZoomX(double zoom) { zoomX_ = zoom; }
    // Set by a pinch; a take start clears it, handing the zoom back to the auto-zoom.
    bool userZoomed() const { return userZoomed_; }
    void setUserZoomed(bool zoomed) { userZoomed_ = zoomed; }
    std::optional<double> camXUser() const { return camXUser_; }
    void setCamXUser(std::optional<double> x) { camXUser_ = x; }
    // Seconds into the tape.
    std::optional<double> overdubPos() const { return overdubPos_; }
    void setOverdubPos(std::optional<double> seconds) { overdubPos_ = seconds; }

private:
    double zoomX_ = 1.0;
    bool userZoomed_ = false;
    std::optional<double> camXUser_;
    std::optional<double> overdubPos_;
};

} // namespace sorv
