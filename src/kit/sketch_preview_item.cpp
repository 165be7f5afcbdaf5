/*
 * Builds a waveform preview from the item's properties at each paint and renders it over the
 * item's size. The setters store a value, emit the shared change signal and schedule a repaint;
 * the colour and cursor do so only when they differ, the sketch on every assignment.
 */
#include "kit/sketch_preview_item.h"

#include "canvas/painters/waveform_preview.h"
#include "kit/assign_if_changed.h"
#include "look/rgba.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace sorv {

SketchPreviewItem::SketchPreviewItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{}

void SketchPreviewItem::setSketch(const QVariant& v)
{
    sketch_ = v;
    emit changed();
    update();
}

void SketchPreviewItem::setBaseColor(const QColor& c)
{
    if (assignIfChanged(baseColor_, c)) {
        emit changed();
        update();
    }
}

void SketchPreviewItem::setCursorFrac(const QVariant& v)
{
    if (assignIfChanged(cursorFrac_, v)) {
        emit changed();
        update();
    }
}

void SketchPreviewItem::paint(QPainter* painter)
{
    // An unset property, or a value of some other type, paints nothing.
    if (!sketch_.canConvert<SorvRecording>())
        return;
    const SorvRecording sketch = sketch_.value<SorvRecording>();
    WaveformPreview preview;
    preview.layers = sketch.layerSnapshots;
    // A sketch that came in as a file has no takes yet, only its overview: that is its picture.
    if (preview.layers.empty() && !sketch.waveform.empty()) {
        // A single layer as long as the recording stands in for the takes.
        WaveformLayer whole;
        whole.lengthSamples = sketch.lengthSamples;
        whole.sampleRate = sketch.sampleRate;
        whole.strokes = WaveformStroke::normalized(sketch.waveform).first;
        preview.layers.push_back(std::move(whole));
    }
    // Kept at 1 or more, so a recording of length 0 doesn't give the preview an empty total.
    preview.totalSamples = std::max<std::int64_t>(sketch.lengthSamples, 1);
    preview.baseColor = fromQColor(baseColor_);
    preview.style = styleOf(sketch.vibe);
    if (cursorFrac_.isValid() && !cursorFrac_.isNull())
        preview.cursorFrac = cursorFrac_.toDouble();
    painter->setRenderHint(QPainter::Antialiasing);
    preview.render(*painter, size());
}

} // namespace sorv
