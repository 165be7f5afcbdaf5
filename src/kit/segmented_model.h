#pragma once

// The app's segmented control: a row of square segments, one per option, that share the row's
// width 4 points apart. Every tap (also on the selected segment) gives a selection haptic and
// then writes the option's value; arrow keys, Home and End move the selection the same way.
// The owner binds `selection` and stores the value in `selected`. Main thread only.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <vector>

namespace sorv {

class KitServices;

class SegmentedModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("kit/kit_services.h")
    Q_PROPERTY(sorv::KitServices* services READ services WRITE setServices NOTIFY servicesChanged)
    // A list of {label, value} maps, left to right.
    Q_PROPERTY(QVariantList options READ options WRITE setOptions NOTIFY optionsChanged)
    Q_PROPERTY(QVariant selection READ selection WRITE setSelection NOTIFY selectionChanged)
    // −1 when no option holds the selected value.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(int count READ count NOTIFY optionsChanged)

public:
    static constexpr double kSpacing = 4.0;

    explicit SegmentedModel(QObject* parent = nullptr);

    static double segmentWidth(double rowWidth, int count);
    Q_INVOKABLE qreal segmentWidthIn(qreal rowWidth) const { return segmentWidth(rowWidth, count()); }

    KitServices* services() const { return services_; }
    void setServices(KitServices* services);
    QVariantList options() const { return options_; }
    void setOptions(const QVariantList& options);
    QVariant selection() const { return selection_; }
    void setSelection(const QVariant& value);
    int selectedIndex() const;
    int count() const { return int(options_.size()); }
    Q_INVOKABLE QString labelAt(int index) const;
    Q_INVOKABLE QVariant valueAt(int index) const;

    Q_INVOKABLE void select(int index);
    // Qt::Key values; true when the key was used.
    Q_INVOKABLE bool key(int key);

signals:
    void servicesChanged();
    void optionsChanged();
    void selectionChanged();
    // Every selection by the user, also of the value already selected.
    void selected(const QVariant& value);

private:
    KitServices* services_ = nullptr;
    QVariantList options_;
    QVariant selection_;
};

// The library wordmark's glow: `shine` is clamped to [0, 1] (NaN counts as 0); the white layer
// shows at 0.9 × s and the soft-accent shadow at 0.6 × s.
// The shadow is a blur of radius 8 (a Gaussian of deviation 4) drawn without shaders, so it
// shows with every scene graph backend: the lettering is stroked glowRadius times, ring k
// reaching k px out, and glowRings holds the rings' opacities, chosen so that the stacked rings
// cover a point d px outside the letters as the blurred edge does there (at d + 0.5, the ring's
// middle) times the shadow's opacity.
class WordmarkModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(qreal shine READ shine WRITE setShine NOTIFY shineChanged)
    Q_PROPERTY(qreal whiteOpacity READ whiteOpacity NOTIFY shineChanged)
    Q_PROPERTY(qreal shadowOpacity READ shadowOpacity NOTIFY shineChanged)
    Q_PROPERTY(QVariantList glowRings READ glowRings NOTIFY shineChanged)
public:
    static constexpr int glowRadius = 8;

    using QObject::QObject;
    static double strength(double shine);
    // How much of a blurred edge's shadow covers a point `distance` px outside the letters (0.5
    // on the edge, falling towards 0 at the radius).
    static double blurredEdge(double distance);
    // The opacities of rings 1…glowRadius for a shadow of the given opacity.
    static std::vector<double> ringOpacities(double shadowOpacity);
    qreal shine() const { return shine_; }
    void setShine(qreal shine);
    qreal whiteOpacity() const { return 0.9 * strength(shine_); }
    qreal shadowOpacity() const { return 0.6 * strength(shine_); }
    QVariantList glowRings() const;

signals:
    void shineChanged();

private:
    qreal shine_ = 0;
};

} // namespace sorv
