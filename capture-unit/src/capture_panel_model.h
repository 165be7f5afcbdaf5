#pragma once

#include "capture_recorder.h"

#include <array>
#include <string>
#include <vector>

namespace sorv::capture {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
    Rgba withAlpha(double alpha) const { return {r, g, b, alpha}; }
    bool operator==(const Rgba&) const = default;
};

namespace PanelColour {
inline constexpr Rgba teal{0.18, 0.78, 0.72, 1};
inline constexpr Rgba danger{0.92, 0.26, 0.30, 1};
inline constexpr Rgba muted{0.45, 0.52, 0.56, 1};
inline constexpr Rgba white{1, 1, 1, 1};
inline constexpr Rgba background{0.05, 0.07, 0.09, 1};
inline constexpr Rgba strip{0.04, 0.06, 0.08, 1};
inline constexpr std::array<Rgba, 5> overdubPalette{{
    {0.55, 0.18, 0.75, 1},
    {0.80, 0.25, 0.45, 1},
    {0.85, 0.50, 0.18, 1},
    {0.50, 0.75, 0.30, 1},
    {0.30, 0.65, 0.85, 1},
}};
} // namespace PanelColour

// What the panel shows, as a copy of the recorder taken at each poll, and everything derived
// from it (texts, colours, enabled states). No toolkit: the X11 view only draws this.
class CapturePanelModel {
public:
    static constexpr double kPollSeconds = 0.08;
    static constexpr double kSentFlashSeconds = 1.6;

    struct ButtonLook {
        std::string text;
        Rgba textColour;
        Rgba border;
        bool enabled = true;
        double opacity = 1.0;
    };
    struct ArmLook {
        ButtonLook button;
        Rgba square;
    };
    struct MeterSegment {
        bool lit = false;
        Rgba colour;
    };

    // Copies the recorder's state; `now` is in seconds on a monotonic clock.
    void poll(const CaptureRecorder& recorder, double now);
    // Flips the button at once and returns the value the plug-in's "record" control is to take;
    // the next poll puts back the real state when the render thread refused.
    float toggleArm();
    // Moves the head to where the strip was touched; x and width in the strip's own units.
    int64_t seekFromDrag(CaptureRecorder& recorder, double x, double width) const;
    int64_t seekFrameForDrag(double x, double width) const;

    int64_t timelineFrames() const;
    std::string timeText() const;
    Rgba timeColour() const { return armed ? PanelColour::white : PanelColour::muted; }
    Rgba headColour() const { return armed ? PanelColour::danger : PanelColour::teal; }
    static Rgba takeColour(int64_t index);
    std::array<MeterSegment, 12> meter() const;
    ArmLook armButton() const;
    ButtonLook sendButton() const;
    ButtonLook clearButton() const;

    bool armed = false;
    std::vector<CaptureRecorder::TakeSnapshot> takes;
    int64_t headFrames = 0;
    int64_t lengthFrames = 0;
    float peak = 0.0f;
    bool sending = false;
    bool clearing = false;
    bool sendFailed = false;
    int64_t sendCount = 0;
    bool sentFlash = false;
    double sentFlashEnds = 0.0;
    double sampleRate = 44100.0;
};

} // namespace sorv::capture
