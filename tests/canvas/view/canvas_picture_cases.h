#pragma once

// The picture test's cases, shared by the test and the probe it starts: every row style on
// scenes S and M at zoom 1 and 16, without leaf pops (they repaint on their own clock).

#include "canvas/synthetic_scene.h"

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
