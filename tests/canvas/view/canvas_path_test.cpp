// Which path draws each style, per window graphics: a real GPU draws every style, an emulated one
// (left to choose) only the styles that pay there, the software scene graph and a window told
// `never` none; and the "canvas.path" line says so, naming the style only where the path depends
// on it.

#include "canvas/view/canvas_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sorv {
namespace {

// Shared by three rows that differ in their use alone, so any difference between their results
// comes from that setting.
constexpr const char* kLlvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";

TEST(CanvasPath, EachStyleOnEachRenderer)
{
    using Api = QSGRendererInterface::GraphicsApi;
    // Taken from the full list of styles, so a style added there is expected on every real GPU
    // without a change here.
    const std::vector<WaveformStyle> all(kAllWaveformStyles.begin(), kAllWaveformStyles.end());
    // The styles that go to the GPU even on an emulated one left to choose. A new style missing
    // from this list is expected to be painted there.
    const std::vector<WaveformStyle> sceneStyles{WaveformStyle::drive, WaveformStyle::strata, WaveformStyle::wall,
                                                 WaveformStyle::waterfall};
    struct Case {
        Api api;
        const char* renderer;
        CanvasGpuUse use;
        // Styles left out are checked too: they must not be drawn on the GPU. An empty list
        // therefore means that everything is painted.
        std::vector<WaveformStyle> onGpu;
        // Grass stands for the styles outside sceneStyles and wall for those in it, so the two
        // lines differ just where the path depends on the style.
        const char* grassLine;
        const char* wallLine;
    };
    // An empty renderer name drops the parentheses from the line. The software and unknown APIs
    // stay painted even when emulated GPUs are allowed.
    const Case cases[] = {
        {Api::OpenGL, "Mesa Intel(R) UHD Graphics 620", CanvasGpuUse::realOnly, all,
         "scene graph, OpenGL (Mesa Intel(R) UHD Graphics 620)",
         "scene graph, OpenGL (Mesa Intel(R) UHD Graphics 620)"},
        {Api::Vulkan, "", CanvasGpuUse::realOnly, all, "scene graph, Vulkan", "scene graph, Vulkan"},
        {Api::OpenGL, kLlvmpipe, CanvasGpuUse::realOnly, sceneStyles,
         "painted (llvmpipe (LLVM 15.0.6, 256 bits)) for grass",
         "scene graph, OpenGL (llvmpipe (LLVM 15.0.6, 256 bits)) for wall"},
        {Api::OpenGL, "SwiftShader Device (Subzero)", CanvasGpuUse::realOnly, sceneStyles,
         "painted (SwiftShader Device (Subzero)) for grass",
         "scene graph, OpenGL (SwiftShader Device (Subzero)) for wall"},
        {Api::OpenGL, kLlvmpipe, CanvasGpuUse::evenEmulated, all,
         "scene graph, OpenGL (llvmpipe (LLVM 15.0.6, 256 bits))",
         "scene graph, OpenGL (llvmpipe (LLVM 15.0.6, 256 bits))"},
        {Api::OpenGL,
         kLlvmpipe,
         CanvasGpuUse::never,
         {},
         "painted (llvmpipe (LLVM 15.0.6, 256 bits))",
         "painted (llvmpipe (LLVM 15.0.6, 256 bits))"},
        {Api::Vulkan, "", CanvasGpuUse::never, {}, "painted", "painted"},
        {Api::Software, "", CanvasGpuUse::realOnly, {}, "painted", "painted"},
        {Api::Software, "", CanvasGpuUse::evenEmulated, {}, "painted", "painted"},
        {Api::Unknown, "", CanvasGpuUse::evenEmulated, {}, "painted", "painted"},
    };
    for (const Case& c : cases) {
        const CanvasGraphics graphics{c.api, c.renderer};
        // Puts the row into every failure message, with the API and the use as their enum numbers.
        SCOPED_TRACE(std::string(c.renderer) + " api " + std::to_string(int(c.api)) + " use " +
                     std::to_string(int(c.use)));
        for (const WaveformStyle style : kAllWaveformStyles) {
            // For llvmpipe under realOnly this is false for grass and true for wall.
            const bool expected = std::find(c.onGpu.begin(), c.onGpu.end(), style) != c.onGpu.end();
            EXPECT_EQ(drawsStyleOnGpu(style, graphics, c.use), expected) << styleName(style);
        }
        // Compared as whole strings, so a change of wording in the log line fails here as well.
        EXPECT_EQ(canvasPathDetail(WaveformStyle::grass, graphics, c.use), c.grassLine);
        EXPECT_EQ(canvasPathDetail(WaveformStyle::wall, graphics, c.use), c.wallLine);
    }
}

} // namespace
} // namespace sorv
