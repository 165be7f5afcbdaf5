#include "canvas/view/canvas_path.h"

#include "platform/graphics/emulated_gpu.h"

namespace sorv {

namespace {

std::string graphicsApiName(QSGRendererInterface::GraphicsApi api)
{
    switch (api) {
    case QSGRendererInterface::OpenGL:
        return "OpenGL";
    case QSGRendererInterface::Vulkan:
        return "Vulkan";
    case QSGRendererInterface::Null:
        return "null";
    default:
        return "other GPU API";
    }
}

bool runsOnGpuApi(QSGRendererInterface::GraphicsApi api)
{
    return api != QSGRendererInterface::Software && api != QSGRendererInterface::Unknown &&
        api != QSGRendererInterface::Null && QSGRendererInterface::isApiRhiBased(api);
}

// True when the window's GPU is emulated and some styles are painted there, so which path draws
// depends on the style.
bool pathDependsOnStyle(const CanvasGraphics& graphics, CanvasGpuUse use)
{
    return runsOnGpuApi(graphics.api) && isEmulatedGpu(graphics.renderer) && use == CanvasGpuUse::realOnly;
}

} // namespace

// Frame times on llvmpipe (8 threads, 1920 × 1080, 8-core machine at load 5), ms, GPU path vs
// painted in strips on the same OpenGL window, zoom 1 / 16, 20 frames (scene_graph_bench.sh):
//   drive      M 10.1 / 10.4 vs 26.5 / 25.6   L 10.3 /  7.8 vs 37.1 / 30.9
//   strata     M  8.5 / 10.0 vs 10.3 / 15.9   L  9.0 / 10.0 vs 14.1 / 16.8
//   wall       M  9.1 / 10.2 vs 15.8 / 13.7   L  9.7 / 10.3 vs 15.3 / 13.4
//   waterfall  M  9.6 /  9.2 vs 13.2 / 16.9   L 10.3 /  9.9 vs 13.9 / 17.6
//   watercolor M 29.9 / 30.8 vs 24.3 / 34.5   L  136 /  123 vs 94.5 /  148
//   grass      M 47.0 / 19.2 vs 29.2 / 21.9   L  245 / 91.7 vs  117 / 38.9
//   calm       M 12.6 / 11.3 vs 13.8 / 15.1   L 30.5 / 11.0 vs 12.4 / 16.1 (committed layers cached)
//   watercolor while a take records over M at zoom 1 (leaf pops alive): 29.7 vs 42.3
// The scene styles are a few thousand triangles and always gain. The row styles' translucent
// leaves, blades and silhouettes run to two million triangles on L, which the processor fills
// up to 2.5 times slower than the strips paint them. Watercolor and calm gain on the GPU only at
// some zooms or while a take records, and lose most at zoom 1 on long sketches (the slowest
// frames a user meets), so all three are painted.
bool gpuDrawingPaysOnEmulatedGpu(WaveformStyle style)
{
    switch (style) {
    case WaveformStyle::drive:
    case WaveformStyle::strata:
    case WaveformStyle::wall:
    case WaveformStyle::waterfall:
        return true;
    case WaveformStyle::watercolor:
    case WaveformStyle::grass:
    case WaveformStyle::calm:
        return false;
    }
    return false;
}

bool drawsStyleOnGpu(WaveformStyle style, const CanvasGraphics& graphics, CanvasGpuUse use)
{
    if (!runsOnGpuApi(graphics.api) || use == CanvasGpuUse::never)
        return false;
    return !pathDependsOnStyle(graphics, use) || gpuDrawingPaysOnEmulatedGpu(style);
}

std::string canvasPathDetail(WaveformStyle style, const CanvasGraphics& graphics, CanvasGpuUse use)
{
    std::string detail = drawsStyleOnGpu(style, graphics, use) ? "scene graph, " + graphicsApiName(graphics.api)
                                                               : std::string("painted");
    if (!graphics.renderer.empty())
        detail += " (" + graphics.renderer + ")";
    if (pathDependsOnStyle(graphics, use))
        detail += std::string(" for ") + styleName(style);
    return detail;
}

} // namespace sorv
