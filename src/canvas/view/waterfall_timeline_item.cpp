/*
 * Holds the strip's input in in_, paints from it and reports drags as signals. Setters that alter
 * in_ go through changed(), which notifies bindings and schedules a repaint; layers are set
 * directly or copied from a source object. A drag does not write the region or the cursor:
 * report() only emits, and the strip shows a new value once a setter brings it in.
 */
#include "canvas/view/waterfall_timeline_item.h"

#include "canvas/painters/brush_waveform_source.h"

#include <QMouseEvent>
#include <QPainter>

namespace sorv {

WaterfallTimelineItem::WaterfallTimelineItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

void WaterfallTimelineItem::paint(QPainter* painter)
{
    paintWaterfallTimeline(*painter, in_, width(), height());
}

void WaterfallTimelineItem::changed()
{
    emit inputChanged();
    update();
}

void WaterfallTimelineItem::setColour(Rgba& field, const QColor& c)
{
    // Compared after conversion to Rgba, so two QColors that convert alike cause no repaint.
    const Rgba next = fromQColor(c);
    if (!(next == field)) {
        field = next;
        changed();
    }
}

void WaterfallTimelineItem::setLayers(std::vector<WaveformLayer> layers)
{
    in_.layers = std::move(layers);
    changed();
}

void WaterfallTimelineItem::setLayerSource(QObject* source)
{
    if (source == layerSource_)
        return;
    layerSource_ = source;
    // Copied before the signal, so that a listener to layerSourceChanged already finds the new
    // layers in input().
    copySourceLayers();
    emit layerSourceChanged();
}

void WaterfallTimelineItem::setLayerRevision(int revision)
{
    if (revision == layerRevision_)
        return;
    layerRevision_ = revision;
    copySourceLayers();
    emit layerSourceChanged();
}

void WaterfallTimelineItem::copySourceLayers()
{
    // A null source, a destroyed one (the QPointer is then null) or one that is no
    // BrushWaveformSource leaves the layers last set in place.
    if (auto* source = qobject_cast<BrushWaveformSource*>(layerSource_.data()))
        setLayers(source->brushWaveformState().layers);
}

void WaterfallTimelineItem::setTotalSamples(qint64 v)
{
    if (in_.totalSamples != v) {
        in_.totalSamples = v;
        changed();
    }
}

QVariant WaterfallTimelineItem::cursorFrac() const
{
    return in_.cursorFrac ? QVariant(*in_.cursorFrac) : QVariant();
}

void WaterfallTimelineItem::setCursorFrac(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    const std::optional<double> next = v.isValid() && !v.isNull() && ok ? std::optional<double>(d) : std::nullopt;
    if (next != in_.cursorFrac) {
        in_.cursorFrac = next;
        changed();
    }
}

// Setting the value already held does nothing, which lets a two-way binding settle. The parameter
// takes the field's type, which has to match the setter declared in the class.
#define SORV_STRIP_SETTER(Name, field)                                                                                 \
    void WaterfallTimelineItem::Name(decltype(in_.field) v)                                                            \
    {                                                                                                                  \
        if (in_.field != v) {                                                                                          \
            in_.field = v;                                                                                             \
            changed();                                                                                                 \
        }                                                                                                              \
    }
SORV_STRIP_SETTER(setWindowCentre, windowCentre)
SORV_STRIP_SETTER(setWindowWidth, windowWidth)
SORV_STRIP_SETTER(setRegionStart, regionStart)
SORV_STRIP_SETTER(setRegionEnd, regionEnd)
SORV_STRIP_SETTER(setRegionActive, regionActive)
#undef SORV_STRIP_SETTER

void WaterfallTimelineItem::report(double x)
{
    // Takes the press point, the current point and the region as it stands at this moment; the
    // mode that comes back picks the one signal sent.
    const auto r = drag_.change(startX_, x, width(), in_.regionStart, in_.regionEnd);
    switch (r.mode) {
    case WaterfallTimelineDrag::DragMode::scrub:
        emit scrub(r.fraction);
        break;
    case WaterfallTimelineDrag::DragMode::start:
        emit regionStartChange(r.fraction);
        break;
    case WaterfallTimelineDrag::DragMode::end:
        emit regionEndChange(r.fraction);
        break;
    }
}

void WaterfallTimelineItem::mousePressEvent(QMouseEvent* e)
{
    // Any drag left over ends before the new start point is taken. report() then runs with both
    // points equal, so a click alone already sends a value.
    drag_.end();
    startX_ = e->position().x();
    report(startX_);
    e->accept();
}

void WaterfallTimelineItem::mouseMoveEvent(QMouseEvent* e)
{
    report(e->position().x());
}

void WaterfallTimelineItem::mouseReleaseEvent(QMouseEvent*)
{
    drag_.end();
}

// A grab lost to another item brings no release event, so the drag ends here too.
void WaterfallTimelineItem::mouseUngrabEvent()
{
    drag_.end();
}

} // namespace sorv
