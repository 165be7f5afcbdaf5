/*
 * Looks up a symbol name in a constant table and rewrites the matching icon's SVG text in a given
 * tint. The table entry decides whether the outline is filled and how wide its stroke is, and
 * tintedIconSvg() applies both by plain text replacement.
 */
#include "kit/symbol_icons.h"

#include <array>

namespace sorv {

namespace {

// Each symbol should appear once, because the lookup returns the first match. Several symbols may
// share a file and differ only in fill or stroke, as the three "layers" entries do.
constexpr std::array kIcons{
    SymbolIcon{"xmark", "x"},
    SymbolIcon{"trash", "trash-2"},
    SymbolIcon{"chevron.right", "chevron-right"},
    SymbolIcon{"waveform", "audio-waveform"},
    SymbolIcon{"waveform.badge.mic", "mic-vocal"},
    SymbolIcon{"square.stack.3d.up", "layers"},
    SymbolIcon{"square.stack.3d.up.fill", "layers", true},
    SymbolIcon{"square.stack.3d.up.slash", "layers", false, 1.25},
    SymbolIcon{"square.and.arrow.up", "share"},
    SymbolIcon{"square.and.arrow.down", "download"},
    SymbolIcon{"slider.horizontal.3", "sliders-horizontal"},
    SymbolIcon{"plus", "plus"},
    SymbolIcon{"pencil", "pencil"},
    SymbolIcon{"checkmark", "check"},
    SymbolIcon{"video", "video"},
    SymbolIcon{"stop.fill", "square", true},
    SymbolIcon{"play.fill", "play", true},
    SymbolIcon{"pause.fill", "pause", true},
    SymbolIcon{"mic.fill", "mic", true},
    SymbolIcon{"line.3.horizontal.decrease.circle", "list-filter"},
    SymbolIcon{"info.circle", "info"},
    SymbolIcon{"info.circle.fill", "info", false, 2.75},
    SymbolIcon{"folder.badge.plus", "folder-plus"},
    SymbolIcon{"folder", "folder"},
    SymbolIcon{"doc.on.doc", "copy"},
    SymbolIcon{"checkmark.square.fill", "square-check", false, 2.75},
    SymbolIcon{"square", "square"},
    SymbolIcon{"books.vertical", "library"},
    SymbolIcon{"backward.end.fill", "skip-back", true},
    SymbolIcon{"arrow.counterclockwise", "rotate-ccw"},
    SymbolIcon{"repeat", "repeat"},
    SymbolIcon{"photoslibrary", "images"},
    SymbolIcon{"arrow.up.to.line", "arrow-up-to-line"},
    SymbolIcon{"arrow.down.to.line", "arrow-down-to-line"},
    SymbolIcon{"arrow.up.right", "arrow-up-right"},
    SymbolIcon{"square.grid.2x2", "grid-2x2"},
    SymbolIcon{"link", "link"},
};

} // namespace

// The span views a constant with static storage, so it stays valid for the whole run.
std::span<const SymbolIcon> symbolIcons()
{
    return kIcons;
}

std::optional<SymbolIcon> iconForSymbol(const QString& symbol)
{
    // The match is exact and case-sensitive; an unlisted name gives nullopt, which the caller has
    // to handle.
    for (const SymbolIcon& icon : kIcons) {
        if (symbol == QLatin1String(icon.symbol))
            return icon;
    }
    return std::nullopt;
}

QByteArray tintedIconSvg(const QByteArray& svg, const SymbolIcon& icon, const QColor& tint)
{
    QByteArray out = svg;
    // This must come before the tint is put in, since it adds more "currentColor" for that step to
    // replace. The SVG has to spell the attribute exactly this way, or it stays unfilled.
    if (icon.filled)
        out.replace("fill=\"none\"", "fill=\"currentColor\"");
    // A width of 1.25 turns stroke-width="2" into stroke-width="1.25"; the default 2 needs no
    // edit.
    if (icon.strokeWidth != 2)
        out.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(icon.strokeWidth) + "\"");
    const QColor rgb = tint.toRgb();
    // HexRgb leaves the alpha out, so a translucent tint needs the opacity attribute below.
    QByteArray colour = rgb.name(QColor::HexRgb).toLatin1();
    out.replace("currentColor", colour);
    if (rgb.alphaF() < 1) {
        // SVG Tiny takes the opacity apart from the colour.
        out.replace("<svg", "<svg opacity=\"" + QByteArray::number(rgb.alphaF()) + "\"");
    }
    return out;
}

} // namespace sorv
