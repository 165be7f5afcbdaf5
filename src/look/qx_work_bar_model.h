#pragma once

// The kit's thin progress bar: a fill from the leading edge for a known fraction, a sheen
// sweeping every 1.4 s (in step across all bars, from absolute time) for work of open length.
// The QML item QXWorkBar draws from these values.

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace sorv {

class QXWorkBarModel : public QObject {
    Q_OBJECT
    // A number, or undefined for work whose share cannot be measured.
    Q_PROPERTY(QVariant fraction READ fractionValue WRITE setFractionValue NOTIFY changed)
    Q_PROPERTY(qreal barWidth MEMBER barWidth_ NOTIFY changed)
    Q_PROPERTY(qreal barHeight MEMBER barHeight_ NOTIFY changed)
    Q_PROPERTY(bool hasFraction READ hasFraction NOTIFY changed)
    Q_PROPERTY(qreal fillWidth READ fillWidthValue NOTIFY changed)
    Q_PROPERTY(qreal sheenWidth READ sheenWidthValue NOTIFY changed)
    Q_PROPERTY(qreal shadeHeight READ shadeHeightValue NOTIFY changed)
    Q_PROPERTY(QString accessibleValue READ accessibleValueText NOTIFY changed)
public:
    using QObject::QObject;

    static constexpr double kSheenPeriod = 1.4;

    // "working" without a (finite) fraction, else the whole percent cut toward zero.
    static QString accessibilityValue(std::optional<double> fraction);
    static double fillWidth(std::optional<double> fraction, double W);
    static double sheenWidth(double W) { return 0.28 * W; }
    // Left edge of the sheen at `t` seconds since the reference date.
    static double sheenOffset(double t, double W);
    static double shadeHeight(double h);

    // Seconds since 1 January 2001 UTC now.
    Q_INVOKABLE static double referenceSeconds();
    Q_INVOKABLE qreal sheenX(double t) const { return sheenOffset(t, barWidth_); }

    QVariant fractionValue() const;
    void setFractionValue(const QVariant& v);
    bool hasFraction() const { return fraction_.has_value(); }
    qreal fillWidthValue() const { return fillWidth(fraction_, barWidth_); }
    qreal sheenWidthValue() const { return sheenWidth(barWidth_); }
    qreal shadeHeightValue() const { return shadeHeight(barHeight_); }
    QString accessibleValueText() const { return accessibilityValue(fraction_); }

signals:
    void changed();

private:
    std::optional<double> fraction_;
    qreal barWidth_ = 0;
    qreal barHeight_ = 6;
};

} // namespace sorv
