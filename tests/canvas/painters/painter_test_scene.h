#pragma once

// What the painter tests share: the moment their synthetic scenes start (a date in 2026, in
// seconds since 2001, the canvas's clock), the row styles a picture of rows covers, and a scene
// stepped to one frame.

#include "canvas/painters/synthetic_scene.h"
#include "look/sorv_vibe.h"

namespace sorv::painter_test {

inline constexpr double kStart = 820000000.0;
inline constexpr WaveformStyle kRowStyles[] = {WaveformStyle::watercolor, WaveformStyle::grass, WaveformStyle::calm};

// One scene stepped to 3 s after kStart, framed at 960×540, with a live take when asked.
struct SceneFrame {
    static constexpr int kWidth = 960, kHeight = 540;

    SceneFrame(SceneSize size, WaveformStyle style, double zoom, bool live) : scene(size, kStart)
    {
        scene.runTo(now, 0.35, style, zoom);
        state = scene.state(style, kWidth, kHeight, zoom, 0.35);
        if (live)
            state.liveLayer = SyntheticScene::makeLayer(0.35 * double(state.totalSamples) / 48000.0, 8.0, 99, now);
    }

    const double now = kStart + 3.0;
    SyntheticScene scene;
    BrushWaveformState state;
};

} // namespace sorv::painter_test
