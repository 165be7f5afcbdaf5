#pragma once

// What the effect and audio sheets need from the app: the haptics, delayed actions on the main
// thread, and the host of plug-in windows (none where no plug-in UI can be shown). The composition
// root makes one and registers it as the QML singleton "EffectsServices" of "Sorv.Effects"; the
// controllers created in QML are handed it.

#include "kit/haptics/haptics.h"
#include "platform/scheduler/delay_scheduler.h"
#include "platform/lv2/effect_window.h"

#include <QObject>

namespace sorv {

class EffectsServices : public QObject {
    Q_OBJECT
public:
    EffectsServices(Haptics& haptics, DelayScheduler& scheduler, EffectWindowHost* windowHost,
                    QObject* parent = nullptr)
        : QObject(parent), haptics_(haptics), scheduler_(scheduler), windowHost_(windowHost)
    {}

    Haptics& haptics() const { return haptics_; }
    DelayScheduler& scheduler() const { return scheduler_; }
    EffectWindowHost* windowHost() const { return windowHost_; }

private:
    Haptics& haptics_;
    DelayScheduler& scheduler_;
    EffectWindowHost* windowHost_;
};

} // namespace sorv
