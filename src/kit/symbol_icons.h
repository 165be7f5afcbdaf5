#pragma once

// The one mapping from the system symbol names the screens ask for to the bundled SVG icons
// (assets/icons, Lucide, ISC licence). A "…fill" symbol fills its outline where the icon reads
// well filled; the rest get a heavier stroke instead.

#include <QByteArray>
#include <QColor>
#include <QString>

#include <optional>
#include <span>

namespace sorv {

struct SymbolIcon {
    const char* symbol;
    const char* file; // base name in assets/icons, without ".svg"
    bool filled = false;
    double strokeWidth = 2; // the icons' own width is 2 in a 24-unit box
};

std::span<const SymbolIcon> symbolIcons();
std::optional<SymbolIcon> iconForSymbol(const QString& symbol);
// The icon's SVG with the tint in place of the outline colour (and of the fill when filled).
QByteArray tintedIconSvg(const QByteArray& svg, const SymbolIcon& icon, const QColor& tint);

} // namespace sorv
