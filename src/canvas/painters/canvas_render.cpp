/*
 * Turns a BrushWaveformState into one canvas frame. paintCanvas runs paintMain, then
 * paintAboveMain for what lies on top. paintMain hands a style with a scene of its own to a shape
 * function, while the row styles go through prepareRows, which settles the layout, the camera and
 * the paint order, and then paintRowsAround, which puts the layers between the passes behind and
 * in front. The still and moving halves of those passes share the predicates hasStillRows and
 * hasMovingRows, so asking whether there is something to draw and drawing it follow one rule.
 */
#include "canvas/painters/canvas_render.h"

#include "canvas/painters/coverage_sink.h"
#include "canvas/painters/cursor_feel.h"
#include "canvas/painters/grass_table_cache.h"
#include "canvas/painters/leaf_juice.h"
#include "canvas/painters/scene_painters.h"
#include "canvas/painters/scene_sink.h"
#include "canvas/painters/starfield.h"
#include "canvas/sim/ink_engine.h"
#include "look/palette.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

// The pointer reaches into `s`, so it holds only while the state's live layer stays in place.
const WaveformLayer* liveOf(const BrushWaveformState& s)
{
    return s.liveLayer ? &*s.liveLayer : nullptr;
}

} // namespace

void strataShapes(SceneSink& sink, const BrushWaveformState& s, double)
{
    const sim::InkEngine* ink = s.inkEngine;
    // QImage reads the buffer through a bare pointer with no length, so a buffer shorter than four
    // bytes a cell has to be turned away here.
    if (!ink || !ink->hasImage || ink->cols < 1 || ink->rows < 1 ||
        ink->pixels.size() < std::size_t(ink->cols) * std::size_t(ink->rows) * 4)
        return;
    // Wraps the engine's pixels without copying them, so they must not move while the sink uses
    // the image. The row stride is given because the rows are packed without padding.
    const QImage img(ink->pixels.data(), ink->cols, ink->rows, ink->cols * 4, QImage::Format_RGBX8888);
    // The margin is the share of the height that the picture fills: at height 200 and margin 0.8
    // it is 160 high and starts at y 20.
    const double h = s.verticalMargin * s.height;
    sink.image(QRectF(0, (s.height - h) / 2.0, s.width, h), img);
}

SceneShapes sceneShapes(WaveformStyle style)
{
    // There is no default case, so a compiler that checks enum switches can point out a style
    // added without one. The row styles break out to null, which sends paintMain on to paintRows.
    switch (style) {
    case WaveformStyle::drive:
        return &driveShapes;
    case WaveformStyle::strata:
        return &strataShapes;
    case WaveformStyle::wall:
        return &wallShapes;
    case WaveformStyle::waterfall:
        return &waterfallShapes;
    case WaveformStyle::watercolor:
    case WaveformStyle::grass:
    case WaveformStyle::calm:
        break;
    }
    return nullptr;
}

void paintShapes(QPainter& p, SceneShapes shapes, const BrushWaveformState& s, double now)
{
    ScenePainterSink sink(p);
    shapes(sink, s, now);
}

CanvasCamera canvasCamera(const BrushWaveformState& s)
{
    const double w = s.timelineWidth();
    // Puts the zoom centre in the middle of the timeline. With width 1000, w 900, edgePad 50,
    // zoomX 2 and zoomCenter 0.25, tx is 50 and sx is 1.8, so timeline x 250 lands on 50 + 450 =
    // 500, which is edgePad + w / 2. The floor under the width keeps sx from dividing by zero.
    return CanvasCamera{s.edgePad + w * (0.5 - s.zoomCenter * s.zoomX), (0.5 - s.zoomCenterY * s.zoomY) * s.height,
                        s.zoomX * w / std::max(s.width, 1e-9), s.zoomY};
}

QTransform cameraTransform(const CanvasCamera& camera)
{
    // Qt applies the later call to a point first, so a point is scaled and then moved: x * sx +
    // tx. In the other order the offset would be scaled too.
    QTransform t;
    t.translate(camera.tx, camera.ty);
    t.scale(camera.sx, camera.sy);
    return t;
}

std::vector<DrawItem> buildDrawList(const BrushWaveformState& s, const RowLayout& rows, const RowMetrics& metrics)
{
    std::vector<DrawItem> items;
    items.reserve(s.layers.size() + 1);
    const double H = s.height;
    for (std::size_t i = 0; i < s.layers.size(); ++i) {
        const WaveformLayer& l = s.layers[i];
        DrawItem it;
        // Items point into `s`, so its layers must not be reallocated while the list is in use.
        it.layer = &l;
        it.idx = int(i);
        // Grass gives every recorded layer the base colour, even one with a colour of its own.
        // Otherwise overdubs cycle through five palette entries: layer 1 takes entry 0 and layer 6
        // takes it again. Layer 0 is tested first, so i - 1 can't wrap around.
        if (s.style == WaveformStyle::grass)
            it.color = s.baseColor;
        else if (l.explicitColor)
            it.color = Rgba::rgb(l.explicitColor->r, l.explicitColor->g, l.explicitColor->b);
        else
            it.color = i == 0 ? s.baseColor : overdubPalette()[(i - 1) % 5];
        // Rows count upwards from the first: with firstRowY 300 and step 40, row 2 sits at 220. A
        // layer without a usable assignment falls back to the middle.
        if (l.explicitY)
            it.midY = *l.explicitY * H;
        else if (i < rows.assignments.size() && !rows.assignments[i].explicitPosition)
            it.midY = metrics.firstRowY - metrics.step * rows.assignments[i].row;
        else
            it.midY = H / 2.0;
        items.push_back(it);
    }
    if (s.liveLayer) {
        DrawItem it;
        it.layer = &*s.liveLayer;
        it.idx = int(s.layers.size());
        it.color = s.nextLayerColor();
        it.midY = s.liveExplicitY ? *s.liveExplicitY * H : metrics.firstRowY - metrics.step * rows.liveRow.value_or(0);
        it.live = true;
        items.push_back(it);
    }
    // Layers at the same height keep the order they were added in, so the live layer, added last,
    // is painted over the recorded ones there.
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) { return a.midY < b.midY; });
    return items;
}

void paintMain(QPainter& p, const BrushWaveformState& s, double now)
{
    // Runs before the style is looked at, so the engine is prepared for scene styles too; only the
    // rows use the returned wave start.
    const double waveStart = s.leafJuice ? s.leafJuice->prepareFrame(s.layers, liveOf(s), now) : 0.0;
    if (SceneShapes scene = sceneShapes(s.style)) {
        paintShapes(p, scene, s, now);
        return;
    }
    paintRows(p, s, now, waveStart);
}

RowsFrame prepareRows(const BrushWaveformState& s, double now, double waveStart)
{
    // The order matters: the layout gives the row count, the metrics need that count, and the draw
    // list needs both.
    const RowLayout rows = rowLayout(s.layers, liveOf(s), s.liveExplicitY.has_value());
    const RowMetrics metrics = rowHeight(rows.rowCount, s.height, s.verticalMargin, s.stepRatio, s.maxLayerAmplitude);
    RowsFrame r;
    r.camera = canvasCamera(s);
    r.items = buildDrawList(s, rows, metrics);
    r.frame =
        LayerFrame{metrics.amplitude, r.camera.tx, r.camera.ty, r.camera.sx, r.camera.sy, now, nullptr, waveStart};
    if (s.style == WaveformStyle::watercolor && s.leafJuice) {
        // `s` is const, but the engine is reached through a pointer, so this branch changes it.
        if (s.reduceMotion) {
            s.leafJuice->flashCount = 0;
            s.leafJuice->sparkCount = 0;
        } else {
            r.frame.leafJuice = s.leafJuice;
        }
    }
    return r;
}

bool hasStillRows(const BrushWaveformState& s, RowsSide side)
{
    if (side == RowsSide::behind)
        return s.style == WaveformStyle::watercolor && s.starfield;
    return s.grainStrength > 0.001;
}

// paintMovingRows and movingRowsShapes treat every style but grass as ships, which holds only
// because this returns false for the other styles.
bool hasMovingRows(const BrushWaveformState& s, RowsSide side)
{
    if (side == RowsSide::behind)
        return s.style == WaveformStyle::grass && s.particleField;
    if (s.style == WaveformStyle::grass)
        return s.particleField || s.beeSwarm || s.gnatSwarm;
    return s.style == WaveformStyle::watercolor && (s.shipPuffTrail || s.sorvShipSwarm);
}

namespace {

// FNV-1a over the values' bytes.
class Digest {
public:
    template <typename T>
    Digest& add(const T& v)
    {
        // Hashes the object's raw bytes, padding included, so pass only plain values without
        // padding; otherwise equal values could give different digests.
        const auto* bytes = reinterpret_cast<const unsigned char*>(&v);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            h_ = (h_ ^ bytes[i]) * 1099511628211ull;
        return *this;
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 14695981039346656037ull;
};

} // namespace

std::uint64_t stillRowsKey(const BrushWaveformState& s, RowsSide side)
{
    Digest d;
    d.add(side).add(s.style).add(s.width).add(s.height);
    // Past this test the side behind has a starfield, so it is dereferenced below without another
    // check.
    if (!hasStillRows(s, side))
        return d.value();
    if (side == RowsSide::inFront)
        return d.add(s.grainStrength).add(s.grainDotCount).value();
    // The stars are built once from a seed; the pan moves them by their parallax.
    d.add(s.starfield).add(s.zoomCenter).add(s.zoomCenterY).add(s.starfield->layers.size());
    // Sizes and the end stars stand in for the whole layer, which relies on the stars staying as
    // built.
    for (const Starfield::Layer& layer : s.starfield->layers) {
        d.add(layer.parallax).add(layer.stars.size());
        if (!layer.stars.empty())
            d.add(layer.stars.front().x).add(layer.stars.front().y).add(layer.stars.back().x);
    }
    return d.value();
}

void paintStillRows(QPainter& p, const BrushWaveformState& s, RowsSide side)
{
    if (!hasStillRows(s, side))
        return;
    if (side == RowsSide::behind)
        paintStarfield(p, s);
    else
        paintGrain(p, s);
}

void paintMovingRows(QPainter& p, const BrushWaveformState& s, RowsSide side)
{
    if (!hasMovingRows(s, side))
        return;
    if (s.style == WaveformStyle::grass)
        paintMeadow(p, s, side == RowsSide::behind);
    else
        paintShips(p, s);
}

// Chooses as paintMovingRows does; change the two together, or the GPU and the painter will show
// different things.
void movingRowsShapes(ShapeSink& sink, const BrushWaveformState& s, RowsSide side)
{
    if (!hasMovingRows(s, side))
        return;
    if (s.style == WaveformStyle::grass)
        meadowShapes(sink, s, side == RowsSide::behind);
    else
        shipShapes(sink, s);
}

void paintRowsBehind(QPainter& p, const BrushWaveformState& s)
{
    paintStillRows(p, s, RowsSide::behind);
    paintMovingRows(p, s, RowsSide::behind);
}

bool hasRowsInFront(const BrushWaveformState& s)
{
    return hasStillRows(s, RowsSide::inFront) || hasMovingRows(s, RowsSide::inFront);
}

void paintRowsInFront(QPainter& p, const BrushWaveformState& s)
{
    paintStillRows(p, s, RowsSide::inFront);
    paintMovingRows(p, s, RowsSide::inFront);
}

void paintRowsAround(QPainter& p, const BrushWaveformState& s, const CanvasCamera& cam,
                     const std::function<void(QPainter&)>& layers)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    paintRowsBehind(p, s);
    // The inner save confines the camera to the layers, so the passes in front are back in canvas
    // coordinates; the outer one undoes the antialiasing hint.
    p.save();
    p.translate(cam.tx, cam.ty);
    p.scale(cam.sx, cam.sy);
    layers(p);
    p.restore();
    paintRowsInFront(p, s);
    p.restore();
}

void paintRows(QPainter& p, const BrushWaveformState& s, double now, double waveStart)
{
    const RowsFrame rows = prepareRows(s, now, waveStart);
    // Has to come before the layers are painted, as they look up their tables by position in the
    // sorted items, not by the layer's own idx.
    if (s.grassTables)
        s.grassTables->prepare(s, rows.items, rows.frame);
    paintRowsAround(p, s, rows.camera, [&](QPainter& lp) {
        // One sink for every layer, on lists kept from frame to frame.
        lp.setPen(Qt::NoPen);
        CoverageSink sink(lp, &CoverageSink::Scratch::ofThisThread());
        for (std::size_t i = 0; i < rows.items.size(); ++i)
            layerShapes(sink, s, rows.items[i], rows.frame, {}, s.grassTables ? s.grassTables->of(i) : nullptr);
    });
}

void paintLeafPops(QPainter& p, const BrushWaveformState& s, double now)
{
    if (!s.leafJuice)
        return;
    const CanvasCamera cam = canvasCamera(s);
    s.leafJuice->draw(p, cam.tx, cam.ty, cam.sx, cam.sy, now);
}

double loopHandleYFrac(WaveformStyle style)
{
    return style == WaveformStyle::drive ? 0.33 : 0.66;
}

void paintLoopMarkers(QPainter& p, const BrushWaveformState& s)
{
    const double H = s.height, w = s.timelineWidth();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The region needs both ends in order, while the loop below draws a handle for whichever end
    // is set.
    if (s.loopStartFrac && s.loopEndFrac && *s.loopEndFrac > *s.loopStartFrac) {
        const double a = *s.loopStartFrac, e = *s.loopEndFrac;
        const double rw = (e - a) * s.zoomX * w;
        // The region's middle, zoomed about the zoom centre. From 0.2 to 0.6 with w 1000, zoomX 1,
        // zoomCenter 0.5 and no edgePad, rw is 400 and cx is 400, so it covers 200 to 600.
        const double cx = s.edgePad + w * (s.zoomX * ((a + e) / 2.0 - s.zoomCenter) + 0.5);
        p.fillRect(QRectF(cx - rw / 2, 0, rw, H), toQColor(s.baseColor.withOpacity(0.1)));
    }
    const double gy = H * loopHandleYFrac(s.style);
    for (const std::optional<double>& f : {s.loopStartFrac, s.loopEndFrac}) {
        if (!f)
            continue;
        const double x = s.xForFrac(*f);
        p.fillRect(QRectF(x - 0.75, 0, 1.5, H), toQColor(s.baseColor.withOpacity(0.75)));
        QPen pen(QColor::fromRgbF(1, 1, 1, 0.6));
        pen.setWidthF(1.0);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(toQColor(s.baseColor));
        p.drawRect(QRectF(x - 9, gy - 9, 18, 18));
    }
    p.restore();
}

void paintPlainCursor(QPainter& p, const BrushWaveformState& s)
{
    const std::optional<double> c = s.cursorFrac();
    if (!c)
        return;
    const Rgba colour = s.nextLayerColor();
    // std::clamp lets NaN through, which would spoil the block's height, so a level that isn't
    // finite counts as silence.
    const double level = std::isfinite(s.paintCursorLevel) ? std::clamp(s.paintCursorLevel, 0.0, 1.0) : 0.0;
    const double x = s.xForFrac(*c), H = s.height;
    p.fillRect(QRectF(x - 0.75, 0, 1.5, H), toQColor(colour.withOpacity(0.55)));
    // The height runs from 9 to 27. The square root lifts quiet levels: 0.25 already gives 18.
    const double bh = 9.0 + 18.0 * std::sqrt(level);
    p.fillRect(QRectF(x - 5.5, H / 2 - bh / 2, 11, bh), toQColor(colour));
}

void paintCanvas(QPainter& p, const BrushWaveformState& s, double now, double leftEdgeInWindow)
{
    paintMain(p, s, now);
    paintAboveMain(p, s, now, leftEdgeInWindow);
}

void paintAboveMain(QPainter& p, const BrushWaveformState& s, double now, double leftEdgeInWindow)
{
    // The same conditions under which prepareRows gives the engine to the frame.
    if (s.style == WaveformStyle::watercolor && s.leafJuice && !s.reduceMotion)
        paintLeafPops(p, s, now);
    paintLoopMarkers(p, s);
    const std::optional<double> c = s.cursorFrac();
    if (!c)
        return;
    if (s.cursorFeel) {
        const Rgba colour = s.nextLayerColor();
        const double level = std::isfinite(s.paintCursorLevel) ? std::clamp(s.paintCursorLevel, 0.0, 1.0) : 0.0;
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        paintOverlay(p, s, now, *s.cursorFeel, colour, level, *c, leftEdgeInWindow, 0.0);
        p.restore();
    } else {
        paintPlainCursor(p, s);
    }
}

} // namespace sorv
