#pragma once

// Colours of the kit's flat tool buttons: a faint fill that lights up in the tint when the
// button is active or pressed; the negative variant fills only while pressed.

#include "look/rgba.h"

#include <QColor>
#include <QObject>

namespace sorv {

struct ToolButtonColors {
    Rgba label;
    Rgba background;
    friend bool operator==(const ToolButtonColors&, const ToolButtonColors&) = default;
};

// `paletteBackground` is the current vibe's bg (without the picked-colour override).
ToolButtonColors toolButtonColors(bool negative, bool pressed, bool active, const Rgba& tint,
                                  const Rgba& paletteBackground);

// The same for QML: an invalid tint stands for `currentAccent` (the view binds it and
// `paletteBackground` to the theme, so a picked take colour or a new vibe shows through).
class QXToolButtonColors : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active MEMBER active_ NOTIFY changed)
    Q_PROPERTY(bool negative MEMBER negative_ NOTIFY changed)
    Q_PROPERTY(bool pressed MEMBER pressed_ NOTIFY changed)
    Q_PROPERTY(QColor tint MEMBER tint_ NOTIFY changed)
    Q_PROPERTY(QColor currentAccent MEMBER currentAccent_ NOTIFY changed)
    Q_PROPERTY(QColor paletteBackground MEMBER paletteBackground_ NOTIFY changed)
    Q_PROPERTY(QColor labelColor READ labelColor NOTIFY changed)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY changed)
public:
    using QObject::QObject;
    QColor labelColor() const;
    QColor backgroundColor() const;

signals:
    void changed();

private:
    ToolButtonColors colors() const;
    bool active_ = false;
    bool negative_ = false;
    bool pressed_ = false;
    QColor tint_;
    QColor currentAccent_;
    QColor paletteBackground_;
};

} // namespace sorv
