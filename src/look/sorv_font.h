#pragma once

// The app's display face and the family kit's colour tokens.

#include "look/rgba.h"

#include <QFont>
#include <QString>

namespace sorv {

inline constexpr const char* kSorvFontName = "Finlandica-Regular";
inline constexpr const char* kPixelFontName = "Micro5-Regular";

// Registers the bundled faces from the resources and maps "Finlandica-Regular" and
// "Micro5-Regular" onto them. Needs a QGuiApplication; safe to call more than once.
// False when a face could not be loaded (text then falls back to the system face).
bool registerBundledFonts();

// The "wght" axis value of a weight: bold and heavier 700, semibold 600, medium 500, else 400.
int sorvFontAxisWeight(QFont::Weight weight);

// "Finlandica-Regular" at `size` points, at the static instance of the axis value; CJK text
// falls back to Noto Sans CJK.
QFont sorvFont(double size, QFont::Weight weight);
// The family kit's copy: the same face and weight table.
QFont qxFont(double size, QFont::Weight weight);

// Family kit colour tokens.
inline constexpr Rgba qxInk = Rgba::white(0.92);
inline constexpr Rgba qxMuted = Rgba::white(0.58);
inline constexpr Rgba qxBright = Rgba::white(0.95);
inline constexpr Rgba qxFill = Rgba::white(1.0, 0.07);
inline constexpr Rgba qxSorvAccent = Rgba::rgb(0.36, 0.62, 0.92);
inline constexpr Rgba qxHobbAccent = Rgba::rgb(0.84, 0.65, 0.18);
inline constexpr Rgba qxStrofeAccent = Rgba::rgb(0.96, 0.84, 0.42);
inline constexpr Rgba qxVindleAccent = Rgba::rgb(0.9, 0.6, 0.2);
inline constexpr Rgba qxTarnivellAccent = Rgba::rgb(0.227, 0.573, 1.0);

// The accent of a family app by its tag (whole, case-sensitive); qxMuted for any other.
Rgba qxAppAccent(const QString& key);

} // namespace sorv
