#pragma once

// What every controller of the effect and audio sheets holds: the recording screen's engine and
// the app's services, both set from QML (or by a test's constructor). A controller does nothing
// until both are there. Main thread.

#include "screens/effects/effects_services.h"

#include <QObject>
#include <QPointer>

#include <string_view>

namespace sorv {

class SorvAudioEngine;
class InputFXChain;

class EffectsSheetBase : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("audio/sorv_audio_engine.h")
    Q_PROPERTY(sorv::SorvAudioEngine* engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(sorv::EffectsServices* services READ services WRITE setServices NOTIFY servicesChanged)
public:
    explicit EffectsSheetBase(QObject* parent = nullptr);
    ~EffectsSheetBase() override;

    SorvAudioEngine* engine() const;
    void setEngine(SorvAudioEngine* engine);
    EffectsServices* services() const { return services_; }
    void setServices(EffectsServices* services);

    bool ready() const { return engine() && services_; }

signals:
    void engineChanged();
    void servicesChanged();

protected:
    // Runs each time the engine or the services change and both are set.
    virtual void attached() {}
    // The chain of the engine; call only when ready().
    InputFXChain& chain() const;
    // The app's soft impact (fired and prepared again).
    void softImpact() const;
    // An event of slot `slot` holding `effect` in the log: "<event>  slot=N  <effect>[  <more>]",
    // so a log tells what the chain was when a take was made.
    static void logSlot(const char* event, int slot, const QString& effect, std::string_view more = {});

private:
    void maybeAttach();

    QPointer<SorvAudioEngine> engine_;
    EffectsServices* services_ = nullptr;
};

} // namespace sorv
