#pragma once

// Which path draws the canvas in a window: the scene graph's triangles on the GPU (the mesh item
// for the row styles, the scene item for the scene styles), or the canvas item's painter (strips
// on every core). Pure functions: any thread.

#include "look/sorv_vibe.h"

#include <QSGRendererInterface>

#include <string>

namespace sorv {

// realOnly leaves the styles that paint faster than a processor-emulated GPU draws them to the
// painter; evenEmulated draws every style on such a GPU too (tests and benchmarks under Xvfb);
// never paints on any window (benchmarks, for the painted path on the same window).
enum class CanvasGpuUse { realOnly, evenEmulated, never };

// True when a style's triangles, filled by a GPU emulated on the processor, make a frame faster
// than painting the style in strips on every core.
bool gpuDrawingPaysOnEmulatedGpu(WaveformStyle style);

// The window's graphics as its render thread reports them: the API and, for OpenGL, the renderer.
struct CanvasGraphics {
    QSGRendererInterface::GraphicsApi api = QSGRendererInterface::Unknown;
    std::string renderer;
};

// True when the scene graph draws `style` on the GPU: the window's scene graph runs on a GPU API,
// and the GPU is a real one, or an emulated one (platform/graphics/emulated_gpu.h) where the style pays
// (or `use` says evenEmulated); never where `use` says never.
bool drawsStyleOnGpu(WaveformStyle style, const CanvasGraphics& graphics, CanvasGpuUse use);

// The "canvas.path" line for `style`: "scene graph, OpenGL (renderer)" or "painted (renderer)",
// followed by " for <style>" where on this window the path depends on the style.
std::string canvasPathDetail(WaveformStyle style, const CanvasGraphics& graphics, CanvasGpuUse use);

} // namespace sorv
