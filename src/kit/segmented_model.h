#pragma once

// The app's segmented control: a row of square segments, one per option, that share the row's
// width 4 points apart. Every tap (also on the selected segment) gives a selection haptic and
// then writes the option's value; arrow keys, Home and End move the selection the same way.
// The owner binds `selection` and stores the value in `selected`. Main thread only.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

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

} // namespace sorv
