/*
 * Holds the engine and services of a sheet's controller, and calls attached() once both are set,
 * in whichever order they arrive.
 */
#include "screens/effects/effects_sheet_base.h"

#include "platform/base/event_log.h"

#include "audio/input_fx_chain.h"
#include "audio/sorv_audio_engine.h"

namespace sorv {

EffectsSheetBase::EffectsSheetBase(QObject* parent) : QObject(parent)
{}

EffectsSheetBase::~EffectsSheetBase() = default;

SorvAudioEngine* EffectsSheetBase::engine() const
{
    // The QPointer turns null when the engine is destroyed, so ready() becomes false without a
    // call to setEngine().
    return engine_.data();
}

void EffectsSheetBase::setEngine(SorvAudioEngine* engine)
{
    if (engine_ == engine)
        return;
    // Stored before the signal, so handlers read the new engine; attached() runs after them.
    engine_ = engine;
    emit engineChanged();
    maybeAttach();
}

void EffectsSheetBase::setServices(EffectsServices* services)
{
    if (services_ == services)
        return;
    services_ = services;
    emit servicesChanged();
    maybeAttach();
}

void EffectsSheetBase::maybeAttach()
{
    if (ready())
        attached();
}

InputFXChain& EffectsSheetBase::chain() const
{
    return engine()->inputFX();
}

void EffectsSheetBase::logSlot(const char* event, int slot, const QString& effect, std::string_view more)
{
    std::string detail = "slot=" + std::to_string(slot) + "  " + effect.toStdString();
    if (!more.empty())
        detail.append("  ").append(more);
    perfLog(event, detail);
}

void EffectsSheetBase::softImpact() const
{
    // Needs the services only, so it also works without an engine.
    if (services_)
        services_->haptics().softImpact();
}

} // namespace sorv
