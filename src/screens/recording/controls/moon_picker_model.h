#pragma once

// The moon picker: a round button whose moon shows the current option. Holding it opens the menu
// of its options (published into the screen's shared MoonMenuState, which the overlay draws), a
// vertical drag moves the highlight one option per step with a selection tick, and lifting commits
// the highlighted option with a soft impact; a tap steps to the next option, wrapping. The picker
// never changes its own choice: its owner applies the committed index and sets currentIndex.
//
// Threads: main thread only.

#include "screens/recording/controls/moon_menu_state.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantList>

#include <vector>

namespace sorv {

class Haptics;
class KitServices;

class MoonPickerModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("kit/kit_services.h")
    Q_PROPERTY(sorv::KitServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(sorv::MoonMenuState* menu READ menu WRITE setMenu NOTIFY menuChanged)
    Q_PROPERTY(QVariantList options READ options WRITE setOptions NOTIFY optionsChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY optionsChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged)
    Q_PROPERTY(QString header READ header WRITE setHeader NOTIFY headerChanged)
    Q_PROPERTY(qreal stepHeight READ stepHeight WRITE setStepHeight NOTIFY stepHeightChanged)
    // The button's frame in window coordinates; all zero until the view reports it.
    Q_PROPERTY(QRectF frame READ frame WRITE setFrame NOTIFY frameChanged)
    // currentIndex clamped, and its moon's phase.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY optionsChanged)
    Q_PROPERTY(double phase READ phase NOTIFY optionsChanged)
    Q_PROPERTY(bool open READ open NOTIFY openChanged)

public:
    static constexpr double kMoveSlop = 6.0;

    using QObject::QObject;

    KitServices* services() const { return services_; }
    void setServices(KitServices* services);
    // For tests that hold haptics without services.
    void setHaptics(Haptics* haptics) { haptics_ = haptics; }
    MoonMenuState* menu() const { return menu_; }
    void setMenu(MoonMenuState* menu);

    QVariantList options() const { return moonOptionsToVariant(options_); }
    void setOptions(const QVariantList& options);
    void setOptionList(std::vector<MoonOption> options);
    int currentIndex() const { return currentIndex_; }
    void setCurrentIndex(int index);
    QColor accent() const { return accent_; }
    void setAccent(const QColor& accent);
    QString header() const { return header_; }
    void setHeader(const QString& header);
    qreal stepHeight() const { return stepHeight_; }
    void setStepHeight(qreal step);
    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame);

    int selectedIndex() const { return clampedCurrent(); }
    double phase() const;
    bool open() const { return touching_; }

    // The touch, with its translation from where it began (window coordinates).
    Q_INVOKABLE void dragChanged(QPointF translation);
    Q_INVOKABLE void dragEnded();

signals:
    void servicesChanged();
    void menuChanged();
    void optionsChanged();
    void accentChanged();
    void headerChanged();
    void stepHeightChanged();
    void frameChanged();
    void openChanged();
    // The chosen index, only when it differs from the current one; at most once per touch.
    void committed(int index);

private:
    int clampedCurrent() const;
    Haptics* haptics() const;
    void softImpact() const;
    void selection() const;

    KitServices* services_ = nullptr;
    Haptics* haptics_ = nullptr;
    MoonMenuState* menu_ = nullptr;
    std::vector<MoonOption> options_;
    int currentIndex_ = 0;
    QColor accent_ = Qt::white;
    QString header_;
    qreal stepHeight_ = 44;
    QRectF frame_;
    bool touching_ = false;
    bool moved_ = false;
    int startIndex_ = 0;
    int hover_ = 0;
};

} // namespace sorv
