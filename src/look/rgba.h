#pragma once

#include <array>

class QColor;

namespace sorv {

// An sRGB colour with components from 0 to 1. Kept as plain doubles so the model, the
// simulations' painters and tests can use colours without a GUI.
struct Rgba {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double opacity = 1.0;

    static constexpr Rgba rgb(double r, double g, double b) { return Rgba{r, g, b, 1.0}; }
    static constexpr Rgba white(double level, double opacity = 1.0) { return Rgba{level, level, level, opacity}; }
    static constexpr Rgba black(double opacity) { return Rgba{0.0, 0.0, 0.0, opacity}; }

    constexpr Rgba withOpacity(double o) const { return Rgba{red, green, blue, o}; }

    friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

QColor toQColor(const Rgba& c);
Rgba fromQColor(const QColor& c);

// Hue, saturation, brightness and alpha, each 0…1. Greys (no defined hue) report hue 0.
std::array<double, 4> hsbaComponents(const Rgba& c);

} // namespace sorv
