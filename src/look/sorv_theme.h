#pragma once

// The look as one observable object for QML: the vibe, every token of its palette, the
// current accents (the picked take colour shows through them) and the app's font families.
// It follows SorvTweaks' vibe and holds the picked take colour, so every change of either
// reaches bindings; each signal fires only when a value it covers really moved.
// The composition root creates one and hands it to provideLookToQml, which gives it to QML
// as the singleton "SorvTheme" of "Sorv.Look"; QML never creates its own. Main thread only.

#include "look/palette.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace sorv {

class SorvTweaks;

class SorvTheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(int vibeIndex READ vibeIndex NOTIFY vibeChanged)
    Q_PROPERTY(QString vibeName READ vibeName NOTIFY vibeChanged)

    // The vibe's own palette, never overridden.
    Q_PROPERTY(QColor bg READ bg NOTIFY paletteChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY paletteChanged)
    Q_PROPERTY(QColor border READ border NOTIFY paletteChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY paletteChanged)
    Q_PROPERTY(QColor accentSoft READ accentSoft NOTIFY paletteChanged)
    Q_PROPERTY(QColor foam READ foam NOTIFY paletteChanged)
    Q_PROPERTY(QColor muted READ muted NOTIFY paletteChanged)
    Q_PROPERTY(QColor text READ text NOTIFY paletteChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY paletteChanged)

    // The picked take colour while one is set, else the palette's accent, soft accent and foam.
    Q_PROPERTY(QColor currentAccent READ currentAccent NOTIFY currentAccentChanged)
    Q_PROPERTY(QColor currentAccentSoft READ currentAccentSoft NOTIFY currentAccentChanged)
    Q_PROPERTY(QColor currentFoam READ currentFoam NOTIFY currentAccentChanged)

    // The app face's family at regular and bold weight, and the pixel face's; read once the
    // bundled fonts are registered.
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString boldFontFamily READ boldFontFamily CONSTANT)
    Q_PROPERTY(QString pixelFontFamily READ pixelFontFamily CONSTANT)

public:
    explicit SorvTheme(SorvTweaks& tweaks, QObject* parent = nullptr);

    int vibeIndex() const { return vibeIndexOf(vibe_); }
    QString vibeName() const;

    QColor bg() const { return toQColor(palette_.bg); }
    QColor surface() const { return toQColor(palette_.surface); }
    QColor border() const { return toQColor(palette_.border); }
    QColor accent() const { return toQColor(palette_.accent); }
    QColor accentSoft() const { return toQColor(palette_.accentSoft); }
    QColor foam() const { return toQColor(palette_.foam); }
    QColor muted() const { return toQColor(palette_.muted); }
    QColor text() const { return toQColor(palette_.text); }
    QColor danger() const { return toQColor(palette_.danger); }

    QColor currentAccent() const { return toQColor(picked_.value_or(palette_.accent)); }
    QColor currentAccentSoft() const { return toQColor(picked_.value_or(palette_.accentSoft)); }
    QColor currentFoam() const { return toQColor(picked_.value_or(palette_.foam)); }

    QString fontFamily() const;
    QString boldFontFamily() const;
    QString pixelFontFamily() const;
    // The app face's family holding the instance of a weight (QFont's, or QML's Font.Weight).
    Q_INVOKABLE QString fontFamilyFor(int weight) const;

    std::optional<Rgba> pickedColor() const { return picked_; }
    // The vibe's palette, and the accents as currentAccent/currentFoam give them.
    const Palette& palette() const { return palette_; }
    Rgba currentAccentRgba() const { return picked_.value_or(palette_.accent); }
    Rgba currentFoamRgba() const { return picked_.value_or(palette_.foam); }
    // The open sketch's picked take colour while its screen shows; nothing restores the vibe's
    // own accents.
    void setPickedColor(std::optional<Rgba> color);

signals:
    void vibeChanged();
    void paletteChanged();
    void currentAccentChanged();

private:
    using Accents = std::array<Rgba, 3>;
    Accents accents() const;
    void followVibe();

    SorvTweaks& tweaks_;
    SorvVibe vibe_;
    Palette palette_;
    std::optional<Rgba> picked_;
};

} // namespace sorv
