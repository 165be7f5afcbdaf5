/*
 * Declares the Qt Quick item that holds a thumbnail's data and colours. Property writes end in one
 * shared changed signal, which both updates bindings and asks for a repaint, and paint reads
 * input_ and the colours.
 */
#pragma once

// QXWaveThumb: draws the shapes wave_thumb_geometry computes for its size. No intrinsic size;
// its user sets the frame.

#include "screens/library/wave_thumb_geometry.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantList>

namespace sorv {

class WaveThumbItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QVariantList bins READ bins WRITE setBins NOTIFY changed)
    // [{bins: [...], start, end}]
    Q_PROPERTY(QVariantList lanes READ lanes WRITE setLanes NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections WRITE setSections NOTIFY changed)
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY changed)
    Q_PROPERTY(bool normalizePerSection READ normalizePerSection WRITE setNormalizePerSection NOTIFY changed)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(bool showSeams READ showSeams WRITE setShowSeams NOTIFY changed)
    Q_PROPERTY(QColor seamColor MEMBER seamColor_ NOTIFY changed)
    Q_PROPERTY(QColor headColor MEMBER headColor_ NOTIFY changed)

public:
    explicit WaveThumbItem(QQuickItem* parent = nullptr);

    // Returns the list as it was set, not rebuilt from the floats in input_, which would have lost
    // precision and any entry that was no number.
    QVariantList bins() const { return bins_; }
    void setBins(const QVariantList& v);
    QVariantList lanes() const { return lanes_; }
    void setLanes(const QVariantList& v);
    QVariantList sections() const { return sections_; }
    void setSections(const QVariantList& v);
    bool normalizePerSection() const { return input_.normalizePerSection; }
    void setNormalizePerSection(bool on);
    double progress() const { return input_.progress; }
    void setProgress(double p);
    bool showSeams() const { return input_.showSeams; }
    void setShowSeams(bool on);

    void paint(QPainter* painter) override;

signals:
    // Shared by all the properties, so a change to one makes bindings on the others evaluate
    // again.
    void changed();

private:
    // Setters call this last, once input_ holds the new value, because listeners may read it
    // straight away.
    void touched();

    QVariantList bins_;
    QVariantList lanes_;
    QVariantList sections_;
    // What paint draws from. The three lists above are kept beside their converted form here, so a
    // setter must change both together.
    WaveThumbInput input_;
    QColor color_ = Qt::white;
    QColor seamColor_ = QColor::fromRgbF(0.9f, 0.6f, 0.2f);
    QColor headColor_ = QColor::fromRgbF(0.92f, 0.92f, 0.92f);
};

} // namespace sorv
