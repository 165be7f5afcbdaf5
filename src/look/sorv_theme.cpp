/*
 * Keeps its own copy of the current vibe and palette, and turns moves of SorvTweaks' vibe or of
 * the picked colour into signals. A picked colour stands in for all three accents at once.
 * followVibe and setPickedColor share one method: take accents() before the change, update the
 * fields, then compare, so a change hidden behind a picked colour stays silent.
 */
#include "look/sorv_theme.h"

#include "look/sorv_font.h"
#include "look/sorv_tweaks.h"

namespace sorv {

SorvTheme::SorvTheme(SorvTweaks& tweaks, QObject* parent)
    : QObject(parent), tweaks_(tweaks), vibe_(tweaks.vibe()), palette_(Palette::of(tweaks.vibe()))
{
    connect(&tweaks, &SorvTweaks::vibeChanged, this, &SorvTheme::followVibe);
}

QString SorvTheme::vibeName() const
{
    const std::string_view raw = rawValue(vibe_);
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

QString SorvTheme::fontFamily() const
{
    return fontFamilyFor(QFont::Normal);
}

QString SorvTheme::boldFontFamily() const
{
    return fontFamilyFor(QFont::Bold);
}

QString SorvTheme::pixelFontFamily() const
{
    return QString::fromLatin1(kPixelFontName);
}

QString SorvTheme::fontFamilyFor(int weight) const
{
    return sorvFont(18, QFont::Weight(weight)).family();
}

void SorvTheme::setPickedColor(std::optional<Rgba> color)
{
    if (picked_ == color)
        return;
    const Accents before = accents();
    picked_ = color;
    if (accents() != before)
        emit currentAccentChanged();
}

SorvTheme::Accents SorvTheme::accents() const
{
    return {picked_.value_or(palette_.accent), picked_.value_or(palette_.accentSoft),
            picked_.value_or(palette_.foam)};
}

void SorvTheme::followVibe()
{
    const SorvVibe vibe = tweaks_.vibe();
    if (vibe == vibe_)
        return;
    // Has to be read before palette_ is overwritten, because accents() looks at the live fields.
    const Accents before = accents();
    const Palette& palette = Palette::of(vibe);
    const bool paletteMoved = !(palette == palette_);
    vibe_ = vibe;
    palette_ = palette;
    // Both fields are already replaced here, so a slot on the first signal never sees the new vibe
    // with the old palette.
    emit vibeChanged();
    if (paletteMoved)
        emit paletteChanged();
    if (accents() != before)
        emit currentAccentChanged();
}

} // namespace sorv
