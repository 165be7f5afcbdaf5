/*
 * Converts between the plain colour record and QColor, whose components have less precision than
 * double, so a round trip need not compare equal.
 */
#include "look/rgba.h"

#include <QColor>

namespace sorv {

QColor toQColor(const Rgba& c)
{
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity));
}

Rgba fromQColor(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return Rgba{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

std::array<double, 4> hsbaComponents(const Rgba& c)
{
    std::array<double, 4> out{0.0, 0.0, 0.0, 1.0};
    const QColor q = toQColor(c);
    // An invalid colour is reported as opaque black.
    if (!q.isValid())
        return out;
    float h = 0, s = 0, v = 0, a = 1;
    q.getHsvF(&h, &s, &v, &a);
    // Qt gives greys a hue of -1.
    out[0] = h < 0 ? 0.0 : double(h);
    out[1] = s;
    out[2] = v;
    out[3] = a;
    return out;
}

} // namespace sorv
