/*
 * Keeps the editor windows of one engine's chain, indexed by slot, and drives them from a single
 * timer. Each opening and closing goes through open() and close(), which update the array, then
 * the timer, then signal. A window closes on request, when its idle() returns false, or when the
 * chain reports that the slot's unit is leaving.
 */
#include "screens/effects/fx_plugin_windows.h"

#include "audio/input_fx_chain.h"
#include "audio/sorv_audio_engine.h"

namespace sorv {

namespace {
// About 30 calls a second.
constexpr int kIdleIntervalMs = 33;
} // namespace

// The engine's direct child is the registry, so no separate table is needed. The host matters only
// to the call that creates it; later calls get the existing registry with its first host.
FXPluginWindows& FXPluginWindows::of(SorvAudioEngine& engine, EffectWindowHost& host)
{
    if (auto* existing = engine.findChild<FXPluginWindows*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new FXPluginWindows(engine, host);
}

// The host is held by reference and has to outlive the registry.
FXPluginWindows::FXPluginWindows(SorvAudioEngine& engine, EffectWindowHost& host)
    : QObject(&engine), engine_(&engine), host_(host)
{
    engine.inputFX().setUnitLeaving([this](int slot) { close(slot); });
    idleTimer_.setInterval(kIdleIntervalMs);
    connect(&idleTimer_, &QTimer::timeout, this, &FXPluginWindows::idle);
}

FXPluginWindows::~FXPluginWindows()
{
    // Destroyed with the engine, after its chain (which closed every window on its way out); or
    // earlier by a test, while the chain still calls back.
    if (engine_)
        engine_->inputFX().setUnitLeaving(nullptr);
}

EffectUnit* FXPluginWindows::unit(int slot) const
{
    return engine_ ? engine_->inputFX().unit(slot) : nullptr;
}

bool FXPluginWindows::canOpen(int slot) const
{
    EffectUnit* u = unit(slot);
    return u && host_.hasWindow(*u);
}

QString FXPluginWindows::editorNotShown(int slot) const
{
    EffectUnit* u = unit(slot);
    return u ? host_.editorNotShown(*u) : QString();
}

// The range check comes first because it guards the array access, here and in the methods that ask
// isOpen() before using windows_.
bool FXPluginWindows::isOpen(int slot) const
{
    return InputFXChain::isSlot(slot) && windows_[slot] != nullptr;
}

bool FXPluginWindows::open(int slot, const QString& title)
{
    if (isOpen(slot))
        return true;
    EffectUnit* u = unit(slot);
    if (!u)
        return false;
    windows_[slot] =
        host_.open(*u, title, [this, slot](std::uint32_t id, float value) { emit edited(slot, id, value); });
    if (!windows_[slot])
        return false;
    updateTimer();
    emit openChanged(slot);
    return true;
}

void FXPluginWindows::close(int slot)
{
    if (!isOpen(slot))
        return;
    // Reset before signalling, so a listener that asks isOpen() already gets false.
    windows_[slot].reset();
    updateTimer();
    emit openChanged(slot);
}

void FXPluginWindows::parameterChanged(int slot, std::uint32_t id, float value)
{
    if (isOpen(slot))
        windows_[slot]->parameterChanged(id, value);
}

void FXPluginWindows::idle()
{
    for (int slot = 0; slot < InputFXChain::kSlotCount; ++slot) {
        // Closing inside the loop is fine: it empties one entry and moves none.
        if (windows_[slot] && !windows_[slot]->idle())
            close(slot);
    }
}

void FXPluginWindows::updateTimer()
{
    bool any = false;
    for (const auto& w : windows_)
        any = any || w;
    // Starting a running QTimer would restart its interval, so opening a second window leaves it
    // alone.
    if (any && !idleTimer_.isActive())
        idleTimer_.start();
    else if (!any)
        idleTimer_.stop();
}

} // namespace sorv
