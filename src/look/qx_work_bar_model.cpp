/*
 * Turns a progress fraction, the bar's size and a time into the numbers and text a progress bar is
 * drawn from. The geometry helpers are static and keep no state; only a changed fraction is stored
 * and announced.
 */
#include "look/qx_work_bar_model.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace sorv {

QString QXWorkBarModel::accessibilityValue(std::optional<double> fraction)
{
    // A fraction that is not a finite number cannot be announced as a percentage; the bar is
    // then simply working.
    if (!fraction || !std::isfinite(*fraction) || std::fabs(*fraction * 100.0) > 1e15)
        return QStringLiteral("working");
    return QString::number(static_cast<long long>(std::trunc(*fraction * 100.0))) + QStringLiteral(" percent");
}

double QXWorkBarModel::fillWidth(std::optional<double> fraction, double W)
{
    // NaN has to leave here because it would pass through the clamp below; infinities are clamped
    // to an empty or full bar.
    if (!fraction || std::isnan(*fraction))
        return 0.0;
    return std::min(std::max(*fraction, 0.0), 1.0) * W;
}

double QXWorkBarModel::sheenOffset(double t, double W)
{
    const double w = sheenWidth(W);
    // fmod keeps the sign of t, so a negative time is shifted into the period. For W = 100 the
    // sheen is 28 wide and travels from -28 to 100; at t = 0.7 it stands at 36.
    double phase = std::fmod(t, kSheenPeriod);
    if (phase < 0)
        phase += kSheenPeriod;
    return phase / kSheenPeriod * (W + w) - w;
}

double QXWorkBarModel::shadeHeight(double h)
{
    return std::min(h / 2.0, 6.0);
}

double QXWorkBarModel::referenceSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

QVariant QXWorkBarModel::fractionValue() const
{
    return fraction_ ? QVariant(*fraction_) : QVariant();
}

void QXWorkBarModel::setFractionValue(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    std::optional<double> next;
    // An undefined value from QML or one that does not convert to a number clears the fraction.
    if (v.isValid() && !v.isNull() && ok)
        next = d;
    if (next == fraction_)
        return;
    fraction_ = next;
    emit changed();
}

} // namespace sorv
