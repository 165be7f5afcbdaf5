#pragma once

// The timeline strip over the canvas's bottom bars: every take as a small spectrogram row (or
// amplitude bars), the canvas's visible window, the loop region with its two handles and the
// play cursor, with one drag that scrubs or moves a loop point. The strip moves nothing
// itself; it reports, and the screen feeds the new values back.

#include "look/palette.h"
#include "store/model/waveform_layer.h"

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace sorv {

struct WaterfallTimelineInput {
    std::vector<WaveformLayer> layers;
    std::int64_t totalSamples = 0;
    std::optional<double> cursorFrac;
    double windowCentre = 0.5;
    double windowWidth = 1.0;
    double regionStart = 0.0;
    double regionEnd = 1.0;
    bool regionActive = false;
    // The look's colours: the vibe's surface and muted tokens, the current accent and foam.
    Rgba surface = Palette::sorv().surface;
    Rgba muted = Palette::sorv().muted;
    Rgba accent = Palette::sorv().accent;
    Rgba foam = Palette::sorv().foam;
};

// The strip at width × height, in the input's colours.
void paintWaterfallTimeline(QPainter& p, const WaterfallTimelineInput& in, double width, double height);

// The visible window's rectangle on the strip: (x, width).
std::pair<double, double> timelineWindowSpan(double windowCentre, double windowWidth, double W);

// The strip's drag: the mode is chosen once, from where the drag starts, and kept until it
// ends.
class WaterfallTimelineDrag {
public:
    enum class DragMode { start, end, scrub };
    struct Report {
        DragMode mode;
        double fraction;
    };

    static constexpr double kHandleReach = 14.0;

    // The mode of a drag starting at x: a handle within reach is grabbed (the end one first),
    // whether or not the loop is on, since both handles are always drawn.
    static DragMode chooseMode(double startX, double W, double regionStart, double regionEnd);

    // One change of the drag; the first change picks the mode from `startX`.
    Report change(double startX, double x, double W, double regionStart, double regionEnd);
    void end() { mode_.reset(); }
    std::optional<DragMode> mode() const { return mode_; }

private:
    std::optional<DragMode> mode_;
};

} // namespace sorv
