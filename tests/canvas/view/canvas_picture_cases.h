#pragma once

// The picture test's cases, shared by the test and the probe it starts: every style on scenes S
// and M at zoom 1 and 16, without leaf pops (they repaint on their own clock), the row styles and
// the scene styles in two tables, and a style switch in one window; and, on a table of their own, the layers over the canvas (leaf
// pops held at one date, loop, cursors).

#include "canvas/painters/canvas_render.h"
#include "canvas/painters/synthetic_scene.h"
#include "look/palette.h"

#include <cmath>
#include <string>
#include <vector>

namespace sorv::test {

constexpr int kPictureWidth = 640, kPictureHeight = 360;

struct PictureCase {
    WaveformStyle style;
    SceneSize size;
    double zoom;
};

inline std::vector<PictureCase> pictureCases()
{
    std::vector<PictureCase> out;
    for (const WaveformStyle style : {WaveformStyle::watercolor, WaveformStyle::grass, WaveformStyle::calm})
        for (const SceneSize size : {SceneSize::S, SceneSize::M})
            for (const double zoom : {1.0, 16.0})
                out.push_back({style, size, zoom});
    return out;
}

// The scene styles, each at the state its simulations (birds, falling bricks, the stirred ink)
// reach when the scene is stepped to the case's frame: the probe and the test step alike.
inline std::vector<PictureCase> scenePictureCases()
{
    std::vector<PictureCase> out;
    for (const WaveformStyle style :
         {WaveformStyle::drive, WaveformStyle::strata, WaveformStyle::wall, WaveformStyle::waterfall})
        for (const SceneSize size : {SceneSize::S, SceneSize::M})
            for (const double zoom : {1.0, 16.0})
                out.push_back({style, size, zoom});
    return out;
}

// One window going from a scene style to a row style and back: on an emulated GPU left to
// choose, from the GPU path to the painted one and back.
inline std::vector<PictureCase> styleSwitchCases()
{
    return {{WaveformStyle::drive, SceneSize::M, 1.0},
            {WaveformStyle::watercolor, SceneSize::S, 1.0},
            {WaveformStyle::drive, SceneSize::M, 16.0}};
}

inline std::string pictureName(const PictureCase& c)
{
    return std::string(styleName(c.style)) + (c.size == SceneSize::S ? "-S-" : "-M-") + std::to_string(int(c.zoom));
}

// The scene of a case stepped to its frame, and the state the view is given.
struct PictureScene {
    explicit PictureScene(const PictureCase& c) : scene(c.size, SyntheticScene::referenceStart())
    {
        scene.runTo(now, 0.35, c.style, c.zoom);
        state = scene.state(c.style, kPictureWidth, kPictureHeight, c.zoom, 0.35);
        state.leafJuice = nullptr;
    }
    const double now = SyntheticScene::referenceStart() + 3.0;
    SyntheticScene scene;
    BrushWaveformState state;
};

} // namespace sorv::test

// --- What lies over the canvas ---------------------------------------------------------------

namespace sorv::test {

// Leaf pops held at one date (flashes and sparks of several ages and colours across the view),
// the loop region and its bars, and either the gem cursor with a bright halo or the plain cursor.
struct OverlayCase {
    PictureCase canvas;
    bool gem;
};

inline std::vector<OverlayCase> overlayCases()
{
    return {{{WaveformStyle::watercolor, SceneSize::S, 1.0}, true},
            {{WaveformStyle::watercolor, SceneSize::M, 1.0}, false},
            {{WaveformStyle::watercolor, SceneSize::M, 16.0}, true},
            {{WaveformStyle::grass, SceneSize::M, 1.0}, true}};
}

inline std::string overlayName(const OverlayCase& c)
{
    return "overlays-" + pictureName(c.canvas) + (c.gem ? "-gem" : "-plain");
}

struct OverlayScene : PictureScene {
    explicit OverlayScene(const OverlayCase& c) : PictureScene(c.canvas)
    {
        LeafJuice& juice = *scene.juice;
        state.leafJuice = &juice;
        const CanvasCamera cam = canvasCamera(state);
        for (int i = 0; i < 28; ++i) {
            // Canvas points spread over the view, half of them on the middle row (where colours
            // added to the leaves differ most from colours laid over them), taken back through the
            // camera.
            const double x = 30.0 + i * (kPictureWidth - 60.0) / 27.0;
            const double y = kPictureHeight * (0.5 + (i % 2 == 0 ? 0.02 : 0.3) * std::sin(i * 1.7));
            const double age = 0.003 + 0.008 * (i % 5);
            juice.flashAtTip((x - cam.tx) / cam.sx, (y - cam.ty) / cam.sy, float(0.6 + 0.4 * ((i * 5) % 9) / 8.0),
                             cam.sx, cam.sy, now - age, i % 2 == 0, true, overdubPalette()[std::size_t(i % 5)]);
        }
        // A cluster of flashes on one point: added up, their cores burn to white.
        for (int i = 0; i < 6; ++i)
            juice.flashAtTip((0.3 * kPictureWidth - cam.tx) / cam.sx, (0.25 * kPictureHeight - cam.ty) / cam.sy, 1.0f,
                             cam.sx, cam.sy, now - 0.004, true, false, overdubPalette()[1]);
        if (c.gem) {
            CursorFeel& feel = *scene.feel;
            feel.arrival = {false, now - 10.0};
            feel.halo.x = 0.8;
            feel.breath.x = 1.2;
            state.cursorFeel = &feel;
            state.paintCursorLevel = 0.7;
        }
    }
};

} // namespace sorv::test
