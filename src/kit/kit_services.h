#pragma once

// What the kit's controls need from the app: the haptics and the clock with its delayed
// actions. The composition root makes one and registers it as the QML singleton "KitServices"
// of "Sorv.Kit"; controls created in QML are handed it, never a global.

#include "kit/haptics.h"
#include "kit/kit_scheduler.h"

#include <QObject>

namespace sorv {

class KitServices : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorv::Haptics* haptics READ haptics CONSTANT)
public:
    KitServices(Haptics& haptics, KitScheduler& scheduler, QObject* parent = nullptr)
        : QObject(parent), haptics_(haptics), scheduler_(scheduler)
    {}

    Haptics* haptics() const { return &haptics_; }
    KitScheduler& scheduler() const { return scheduler_; }

private:
    Haptics& haptics_;
    KitScheduler& scheduler_;
};

} // namespace sorv
