#include "canvas/canvas_path.h"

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

bool isEmulatedGpu(const std::string& renderer)
{
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "SwiftShader", "Software Rasterizer"})
        if (renderer.find(name) != std::string::npos)
            return true;
    return false;
}

// Frame times on llvmpipe (8 threads, 1920 × 1080, loaded 8-core machine), ms, GPU path vs painted
// in strips on the same OpenGL window, zoom 1 / 16:
//   drive      M  9.6 / 10.4 vs 24.1 / 23.1   L  9.9 / 10.9 vs 24.6 / 26.1
//   strata     M  9.1 /  9.6 vs 11.8 / 12.9   L  9.5 / 10.4 vs 10.9 / 11.3
//   wall       M  9.6 / 10.4 vs 13.0 / 16.0   L 10.1 / 11.0 vs 10.0 / 13.7
//   waterfall  M  9.8 /  9.1 vs  9.5 / 11.7   L  8.7 /  8.8 vs 12.6 / 12.5
//   watercolor M 44.8 / 43.1 vs 27.8 / 36.0   L  228 /  159 vs 75.3 /  160
//   grass      M 75.0 / 30.5 vs 30.0 / 17.8   L  307 /  107 vs 92.7 / 35.5
//   calm       M 16.3 /  8.1 vs 12.0 / 12.4   L 33.0 / 13.0 vs 11.1 / 12.8 (committed layers cached)
// The scene styles are a few thousand triangles; the row styles' translucent leaves, blades and
// silhouettes are up to two million, which the processor fills slower than the painter's strips.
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
