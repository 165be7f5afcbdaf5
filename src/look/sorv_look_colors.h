#pragma once

// The current palette's colours and the app font's family for the kit's QML pieces (sheet
// chrome, section headers, strip). Every read looks the palette up anew; `refresh` tells
// bindings that the vibe or the picked colour changed.

#include <QColor>
#include <QObject>
#include <QString>

namespace sorv {

class SorvLookColors : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor bg READ bg NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor muted READ muted NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor foam READ foam NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
public:
    using QObject::QObject;
    QColor bg() const;
    QColor surface() const;
    QColor border() const;
    QColor text() const;
    QColor muted() const;
    QColor accent() const;
    QColor foam() const;
    QString fontFamily() const;
    Q_INVOKABLE void refresh() { emit changed(); }

signals:
    void changed();
};

} // namespace sorv
