#pragma once

// The timeline strip as a Qt Quick item: draws with paintWaterfallTimeline and turns a mouse
// or touch drag into scrub and loop-point reports. The owner feeds the reported values back.

#include "canvas/painters/waterfall_timeline.h"

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>

namespace sorv {

class WaterfallTimelineItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(qint64 totalSamples READ totalSamples WRITE setTotalSamples NOTIFY inputChanged)
    Q_PROPERTY(QVariant cursorFrac READ cursorFrac WRITE setCursorFrac NOTIFY inputChanged)
    Q_PROPERTY(qreal windowCentre READ windowCentre WRITE setWindowCentre NOTIFY inputChanged)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY inputChanged)
    Q_PROPERTY(qreal regionStart READ regionStart WRITE setRegionStart NOTIFY inputChanged)
    Q_PROPERTY(qreal regionEnd READ regionEnd WRITE setRegionEnd NOTIFY inputChanged)
    Q_PROPERTY(bool regionActive READ regionActive WRITE setRegionActive NOTIFY inputChanged)
    // The look's colours (the view binds them to the theme).
    Q_PROPERTY(QColor surfaceColor READ surfaceColor WRITE setSurfaceColor NOTIFY inputChanged)
    Q_PROPERTY(QColor mutedColor READ mutedColor WRITE setMutedColor NOTIFY inputChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY inputChanged)
    Q_PROPERTY(QColor foamColor READ foamColor WRITE setFoamColor NOTIFY inputChanged)
    // A BrushWaveformSource whose layers the strip shows; they are copied again whenever
    // `layerRevision` changes (the owner bumps it when the takes change). A QObject, as the
    // canvas can't name the screen's class that implements it.
    Q_PROPERTY(QObject* layerSource READ layerSource WRITE setLayerSource NOTIFY layerSourceChanged)
    Q_PROPERTY(int layerRevision READ layerRevision WRITE setLayerRevision NOTIFY layerSourceChanged)
public:
    explicit WaterfallTimelineItem(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    // The takes, first at the bottom (from C++: the screen's working copy).
    void setLayers(std::vector<WaveformLayer> layers);
    const WaterfallTimelineInput& input() const { return in_; }

    qint64 totalSamples() const { return in_.totalSamples; }
    void setTotalSamples(qint64 v);
    QVariant cursorFrac() const;
    void setCursorFrac(const QVariant& v);
    qreal windowCentre() const { return in_.windowCentre; }
    void setWindowCentre(qreal v);
    qreal windowWidth() const { return in_.windowWidth; }
    void setWindowWidth(qreal v);
    qreal regionStart() const { return in_.regionStart; }
    void setRegionStart(qreal v);
    qreal regionEnd() const { return in_.regionEnd; }
    void setRegionEnd(qreal v);
    bool regionActive() const { return in_.regionActive; }
    void setRegionActive(bool v);
    QColor surfaceColor() const { return toQColor(in_.surface); }
    void setSurfaceColor(const QColor& c) { setColour(in_.surface, c); }
    QColor mutedColor() const { return toQColor(in_.muted); }
    void setMutedColor(const QColor& c) { setColour(in_.muted, c); }
    QColor accentColor() const { return toQColor(in_.accent); }
    void setAccentColor(const QColor& c) { setColour(in_.accent, c); }
    QColor foamColor() const { return toQColor(in_.foam); }
    void setFoamColor(const QColor& c) { setColour(in_.foam, c); }
    QObject* layerSource() const { return layerSource_; }
    void setLayerSource(QObject* source);
    int layerRevision() const { return layerRevision_; }
    void setLayerRevision(int revision);

signals:
    void inputChanged();
    void layerSourceChanged();
    void scrub(double fraction);
    void regionStartChange(double fraction);
    void regionEndChange(double fraction);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseUngrabEvent() override;

private:
    void report(double x);
    void changed();
    void setColour(Rgba& field, const QColor& c);

    void copySourceLayers();

    WaterfallTimelineInput in_;
    QPointer<QObject> layerSource_;
    int layerRevision_ = 0;
    WaterfallTimelineDrag drag_;
    double startX_ = 0.0;
};

} // namespace sorv
