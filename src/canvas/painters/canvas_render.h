#pragma once

// The canvas's render dispatch and its plain passes. Every pass draws with a QPainter into any
// paint device (the view's item, a QImage for the post still, the showcase, tools and tests).

#include "canvas/painters/brush_waveform_state.h"
#include "canvas/painters/layer_painter.h"
#include "canvas/painters/row_layout.h"

#include <QTransform>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace sorv {
class ShapeSink;
}

namespace sorv {

class SceneSink;

using SceneShapes = void (*)(SceneSink&, const BrushWaveformState&, double now);

// The styles with a scene of their own; each hands its shapes alone to a sink in the item's
// coordinates (scene_sink.h), so a painter and the GPU draw the same shapes.
void driveShapes(SceneSink& sink, const BrushWaveformState& s, double now);
void strataShapes(SceneSink& sink, const BrushWaveformState& s, double now);
void wallShapes(SceneSink& sink, const BrushWaveformState& s, double now);
void waterfallShapes(SceneSink& sink, const BrushWaveformState& s, double now);
// The shapes of a scene style, or null for the row styles (watercolor, grass, calm).
SceneShapes sceneShapes(WaveformStyle style);
// A scene's shapes drawn on the untransformed painter.
void paintShapes(QPainter& p, SceneShapes shapes, const BrushWaveformState& s, double now);

struct CanvasCamera {
    double tx = 0.0, ty = 0.0, sx = 1.0, sy = 1.0;
};
CanvasCamera canvasCamera(const BrushWaveformState& s);
// The camera as a transform from timeline space to canvas coordinates.
QTransform cameraTransform(const CanvasCamera& camera);

// The frame's layers in paint order (sorted by midY, stable).
std::vector<DrawItem> buildDrawList(const BrushWaveformState& s, const RowLayout& rows, const RowMetrics& metrics);

// The main canvas: prepares the leaf-pop engine, then the style's scene or its rows.
void paintMain(QPainter& p, const BrushWaveformState& s, double now);
// The row styles, given the reveal-wave start that the leaf-pop engine returned.
void paintRows(QPainter& p, const BrushWaveformState& s, double now, double waveStart);

// paintRows in two halves, for callers that paint the layers their own way.
struct RowsFrame {
    CanvasCamera camera;
    std::vector<DrawItem> items; // paint order
    LayerFrame frame;
};
// The frame's layers and shared values; without Reduce Motion the leaf-pop engine joins the
// watercolor frame, with it the engine's pools are emptied.
RowsFrame prepareRows(const BrushWaveformState& s, double now, double waveStart);
// The row styles' passes behind the layers (sky, meadow) and in front of them (grain, meadow,
// ships), on an antialiased painter in canvas coordinates. Read `s` only.
void paintRowsBehind(QPainter& p, const BrushWaveformState& s);
void paintRowsInFront(QPainter& p, const BrushWaveformState& s);
// Whether paintRowsInFront can draw anything for `s`.
bool hasRowsInFront(const BrushWaveformState& s);
// Each side's passes in two parts: what stays still from frame to frame (the sky's stars
// behind, the grain in front), whose picture changes only with stillRowsKey, and what moves
// with the simulations (meadow seeds behind; meadow seeds, bees and gnats, or ships in front).
// paintRowsBehind and paintRowsInFront paint the still part, then the moving part.
enum class RowsSide { behind, inFront };
bool hasStillRows(const BrushWaveformState& s, RowsSide side);
bool hasMovingRows(const BrushWaveformState& s, RowsSide side);
// A digest of everything the still part's picture depends on (the canvas size included).
std::uint64_t stillRowsKey(const BrushWaveformState& s, RowsSide side);
void paintStillRows(QPainter& p, const BrushWaveformState& s, RowsSide side);
void paintMovingRows(QPainter& p, const BrushWaveformState& s, RowsSide side);
// The moving part as shapes in canvas coordinates (triangles for the GPU).
void movingRowsShapes(ShapeSink& sink, const BrushWaveformState& s, RowsSide side);
// The passes behind the layers, then `layers` on the painter under the canvas camera, then the
// passes in front. The rest of the painter's state is kept. Reads `s` only.
void paintRowsAround(QPainter& p, const BrushWaveformState& s, const CanvasCamera& cam,
                     const std::function<void(QPainter&)>& layers);
// The leaf-pop canvas: the engine's flashes and sparks through the canvas camera.
void paintLeafPops(QPainter& p, const BrushWaveformState& s, double now);
// The loop region and both handles' bars and grips.
void paintLoopMarkers(QPainter& p, const BrushWaveformState& s);
// The plain cursor used when there is no cursor feel.
void paintPlainCursor(QPainter& p, const BrushWaveformState& s);
// Grip height as a fraction of the canvas height.
double loopHandleYFrac(WaveformStyle style);

// Everything the view shows, in its order, into one image (the post still, tools, tests).
// The gem overlay is drawn when the state has a cursor feel.
void paintCanvas(QPainter& p, const BrushWaveformState& s, double now, double leftEdgeInWindow = 0.0);
// What paintCanvas draws over the main canvas: leaf pops, loop markers and the cursor.
void paintAboveMain(QPainter& p, const BrushWaveformState& s, double now, double leftEdgeInWindow = 0.0);

} // namespace sorv
