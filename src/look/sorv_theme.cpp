#include "look/sorv_theme.h"

#include "look/sorv_font.h"
#include "look/sorv_tweaks.h"

namespace sorv {

SorvTheme::SorvTheme(SorvTweaks& tweaks, QObject* parent)
    : QObject(parent), m_tweaks(tweaks), m_vibe(tweaks.vibe()), m_palette(Palette::of(tweaks.vibe()))
{
    connect(&tweaks, &SorvTweaks::vibeChanged, this, &SorvTheme::followVibe);
}

QString SorvTheme::vibeName() const
{
    const std::string_view raw = rawValue(m_vibe);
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
    if (m_picked == color)
        return;
    const Accents before = accents();
    m_picked = color;
    if (accents() != before)
        emit currentAccentChanged();
}

SorvTheme::Accents SorvTheme::accents() const
{
    return {m_picked.value_or(m_palette.accent), m_picked.value_or(m_palette.accentSoft),
            m_picked.value_or(m_palette.foam)};
}

void SorvTheme::followVibe()
{
    const SorvVibe vibe = m_tweaks.vibe();
    if (vibe == m_vibe)
        return;
    const Accents before = accents();
    const Palette& palette = Palette::of(vibe);
    const bool paletteMoved = !(palette == m_palette);
    m_vibe = vibe;
    m_palette = palette;
    emit vibeChanged();
    if (paletteMoved)
        emit paletteChanged();
    if (accents() != before)
        emit currentAccentChanged();
}

} // namespace sorv
