#pragma once

// The app's display face, shared with the family kit.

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

} // namespace sorv
