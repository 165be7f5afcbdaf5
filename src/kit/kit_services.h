#pragma once

// What the kit's controls need from the app: the haptics and the clock with its delayed
// actions. The composition root makes one and registers it as the QML singleton "KitServices"
// of "Sorv.Kit"; controls created in QML are handed it, never a global.

#include "kit/haptics/haptics.h"
#include "kit/scheduler/kit_scheduler.h"

#include <QObject>

namespace sorv {

class KitServices : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorv::Haptics* haptics READ haptics CONSTANT)
    // The desktop asks for less motion (or a setting does); gems stand still, springs settle.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
public:
    KitServices(Haptics& haptics, KitScheduler& scheduler, QObject* parent = nullptr)
        : QObject(parent), haptics_(haptics), scheduler_(scheduler)
    {}

    Haptics* haptics() const { return &haptics_; }
    KitScheduler& scheduler() const { return scheduler_; }
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on)
    {
        if (reduceMotion_ == on)
            return;
        reduceMotion_ = on;
        emit reduceMotionChanged();
    }

signals:
    void reduceMotionChanged();

private:
    bool reduceMotion_ = false;
    Haptics& haptics_;
    KitScheduler& scheduler_;
};

} // namespace sorv
