#pragma once

// The feedback a touch device gives by vibrating. Linux desktops have none, so the app's one
// instance does nothing but count, which lets tests see that a control asked for it. The
// composition root owns it and hands it to QML through KitServices.

#include <QObject>

namespace sorv {

class Haptics : public QObject {
    Q_OBJECT
    Q_PROPERTY(int softImpactCount READ softImpactCount NOTIFY fired)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY fired)
public:
    using QObject::QObject;

    // A light tap: impact, then prepare the generator again.
    Q_INVOKABLE virtual void softImpact()
    {
        ++softImpacts_;
        emit fired();
    }
    // A selection tick: selection changed, then prepare.
    Q_INVOKABLE virtual void selection()
    {
        ++selections_;
        emit fired();
    }

    int softImpactCount() const { return softImpacts_; }
    int selectionCount() const { return selections_; }

signals:
    void fired();

private:
    int softImpacts_ = 0;
    int selections_ = 0;
};

} // namespace sorv
