#pragma once

// The screen's moon menu as the moon pickers publish it and the overlay draws it: the options
// (each a label and a moon phase), to and from QML, what a held picker presents (its options,
// accent, highlight, header and where it sits), and the menu state all the screen's pickers share.
//
// Threads: main thread only.

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

namespace sorv {

struct MoonOption {
    QString label;
    double phase = 0;
    bool operator==(const MoonOption&) const = default;
};

// To and from QML: a list of {label, phase} maps.
QVariantList moonOptionsToVariant(const std::vector<MoonOption>& options);
std::vector<MoonOption> moonOptionsFromVariant(const QVariantList& list);

struct MoonPresentation {
    std::vector<MoonOption> options;
    QColor accent;
    int hoverIndex = 0;
    std::optional<QString> header;
    std::optional<QPointF> triggerCenter; // global (window) coordinates
};

// The screen's open moon menu (empty while no moon is held), shared by all its pickers and read
// by the overlay. Created by the screen's QML and handed to both.
class MoonMenuState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(int hoverIndex READ hoverIndex NOTIFY changed)
    // The hover index clamped to the options, the one the card shows.
    Q_PROPERTY(int shownIndex READ shownIndex NOTIFY changed)
    Q_PROPERTY(QString shownLabel READ shownLabel NOTIFY changed)
    // Empty when the presentation has none (or an empty one).
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(bool hasTriggerCenter READ hasTriggerCenter NOTIFY changed)
    Q_PROPERTY(QPointF triggerCenter READ triggerCenter NOTIFY changed)
    // The tether's glow, a 10 px band at 0.55 blurred by 9 px, as rings without shader effects:
    // ring k is a stroke 2k px wide at the k-th opacity.
    Q_PROPERTY(QVariantList tetherGlow READ tetherGlow CONSTANT)

public:
    static constexpr double kTetherGlowWidth = 10;
    static constexpr double kTetherGlowOpacity = 0.55;
    static constexpr double kTetherGlowBlur = 9;

    using QObject::QObject;

    const std::optional<MoonPresentation>& presentation() const { return presentation_; }
    void open(MoonPresentation presentation);
    void setHoverIndex(int index);
    void close();

    bool active() const { return presentation_.has_value(); }
    QVariantList options() const;
    QColor accent() const { return presentation_ ? presentation_->accent : QColor(); }
    int hoverIndex() const { return presentation_ ? presentation_->hoverIndex : 0; }
    int shownIndex() const;
    QString shownLabel() const;
    QString header() const;
    bool hasTriggerCenter() const { return presentation_ && presentation_->triggerCenter; }
    QPointF triggerCenter() const;
    static QVariantList tetherGlow();

    // The fan of the menu's discs, the card and the tether, for the overlay's layout.
    Q_INVOKABLE double discAngle(int index) const;
    Q_INVOKABLE double discDiameter(int index) const;
    Q_INVOKABLE double discOpacity(int index) const;
    Q_INVOKABLE QPointF cardCentre(qreal width, qreal height) const;
    Q_INVOKABLE QPointF tetherControl(QPointF from, QPointF to) const;

signals:
    void changed();

private:
    std::optional<MoonPresentation> presentation_;
};

} // namespace sorv
