/*
 * Builds the option lists for the vibe, input and monitor moons and turns a chosen index back into
 * a change on the session's look or on the engine. Choices travel as list positions, so each list
 * must keep the order its commit method expects. Changes in the tweaks, engine and processor are
 * relayed as this class's own signals, on which QML rereads the getters. Both setters go through
 * rewire(), which moves those relays to the current objects. The session and engine are held in
 * QPointers, which turn null when the object is destroyed, so they are tested before use.
 */
#include "screens/recording/controls/moon_menus.h"

#include "audio/input_fx_chain.h"
#include "audio/sorv_audio_engine.h"
#include "look/sorv_tweaks.h"
#include "session/recording_session.h"

#include <algorithm>

namespace sorv {

RecordingSession* MoonMenus::session() const
{
    return session_;
}

SorvAudioEngine* MoonMenus::engine() const
{
    return engine_;
}

MoonOption vibeMoonOption(SorvVibe vibe)
{
    switch (vibe) {
    case SorvVibe::calm:
        return {QStringLiteral("CALM"), 0.78};
    case SorvVibe::waterfall:
        return {QStringLiteral("HOBB"), 0.84};
    case SorvVibe::sorv:
        return {QStringLiteral("PELLIMAR"), 1.0};
    case SorvVibe::meadow:
        return {QStringLiteral("MEADOW"), 0.28};
    case SorvVibe::drive:
        return {QStringLiteral("DRIVE"), 0.55};
    case SorvVibe::strata:
        return {QStringLiteral("STRATA"), 0.66};
    case SorvVibe::wall:
        return {QStringLiteral("WALL"), 0.9};
    }
    // Reached when no case matches; it gives a blank label and phase 0.
    return {};
}

VibeMoon vibeMoon(bool experimental, SorvVibe current)
{
    VibeMoon moon;
    moon.vibes = visibleCases(experimental);
    // A hidden current vibe still needs an entry; once it is appended, the search for currentIndex
    // below cannot fail. If 3 vibes are visible and the current one is not, it gets index 3.
    if (std::find(moon.vibes.begin(), moon.vibes.end(), current) == moon.vibes.end())
        moon.vibes.push_back(current);
    for (SorvVibe v : moon.vibes)
        moon.options.push_back(vibeMoonOption(v));
    moon.currentIndex = int(std::find(moon.vibes.begin(), moon.vibes.end(), current) - moon.vibes.begin());
    return moon;
}

std::vector<MoonOption> routingMoonOptions()
{
    // The order must follow kAllInputRoutings: routingMoonIndex() and commitRouting() treat a
    // position there as a position here.
    return {{QStringLiteral("1/2 STEREO"), 1.0},
            {QStringLiteral("1+2 SUMMED"), 0.62},
            {QStringLiteral("INPUT 1"), 0.34},
            {QStringLiteral("INPUT 2"), 0.12}};
}

int routingMoonIndex(InputRouting routing)
{
    const auto it = std::find(kAllInputRoutings.begin(), kAllInputRoutings.end(), routing);
    return it == kAllInputRoutings.end() ? 0 : int(it - kAllInputRoutings.begin());
}

QString routingMoonHeader(const QString& inputName)
{
    return inputName.toUpper();
}

std::vector<MoonOption> monitorMoonOptions()
{
    // commitMonitor() and monitorIndex() rely on index 1 being the listening option.
    return {{QStringLiteral("MUTE"), 0.25}, {QStringLiteral("聞"), 1.0}};
}

bool isFXSlotActive(SorvAudioEngine& engine, int slot)
{
    const InputFXChain& chain = engine.inputFX();
    return chain.isSlotLoaded(slot) && !chain.isBypassed(slot);
}

bool anyFXSlotActive(SorvAudioEngine& engine)
{
    for (int slot = 0; slot < InputFXChain::kSlotCount; ++slot)
        if (isFXSlotActive(engine, slot))
            return true;
    return false;
}

bool MoonMenus::fxActive() const
{
    return engine_ && anyFXSlotActive(*engine_);
}

void MoonMenus::setSession(RecordingSession* session)
{
    if (session_ == session)
        return;
    session_ = session;
    rewire();
}

void MoonMenus::setEngine(SorvAudioEngine* engine)
{
    if (engine_ == engine)
        return;
    engine_ = engine;
    rewire();
}

void MoonMenus::rewire()
{
    // Old links go first; otherwise a replaced object that still lives would keep firing, and the
    // one that stayed would be connected twice.
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    if (session_) {
        SorvTweaks* tweaks = &session_->look().tweaks();
        connections_.push_back(connect(tweaks, &SorvTweaks::vibeChanged, this, &MoonMenus::vibeChanged));
        // Experimental mode alters which vibes are listed, so it shares the vibe signal.
        connections_.push_back(connect(tweaks, &SorvTweaks::experimentalModeChanged, this, &MoonMenus::vibeChanged));
    }
    if (engine_) {
        connections_.push_back(
            connect(engine_, &SorvAudioEngine::isMonitoringChanged, this, &MoonMenus::monitorChanged));
        connections_.push_back(
            connect(&engine_->processor(), &InputProcessor::inputRoutingChanged, this, &MoonMenus::routingChanged));
        // routingHeader shares this signal, so a health change makes views reread the input name
        // too.
        connections_.push_back(connect(engine_, &SorvAudioEngine::healthChanged, this, &MoonMenus::routingChanged));
    }
    emit wiringChanged();
    emit vibeChanged();
    emit routingChanged();
    emit monitorChanged();
}

void MoonMenus::refresh()
{
    emit routingChanged();
}

VibeMoon MoonMenus::currentVibeMoon() const
{
    if (!session_)
        return vibeMoon(false, SorvVibe::calm);
    return vibeMoon(session_->look().tweaks().experimentalMode(), session_->look().tweaks().vibe());
}

QVariantList MoonMenus::vibeOptions() const
{
    return moonOptionsToVariant(currentVibeMoon().options);
}

int MoonMenus::vibeIndex() const
{
    return currentVibeMoon().currentIndex;
}

int MoonMenus::routingIndex() const
{
    return engine_ ? routingMoonIndex(engine_->processor().inputRouting()) : 0;
}

QString MoonMenus::routingHeader() const
{
    return engine_ ? routingMoonHeader(engine_->currentInputName()) : QString();
}

bool MoonMenus::monitoring() const
{
    return engine_ && engine_->isMonitoring();
}

void MoonMenus::commitVibe(int index)
{
    // The list is rebuilt at commit time, so the index is checked against the present vibes, which
    // may differ from those shown when the menu opened.
    const VibeMoon moon = currentVibeMoon();
    if (!session_ || index < 0 || index >= int(moon.vibes.size()))
        return;
    session_->look().setVibe(moon.vibes[std::size_t(index)]);
}

void MoonMenus::commitRouting(int index)
{
    if (!engine_ || index < 0 || index >= int(kAllInputRoutings.size()))
        return;
    // Set before saving, so the save comes after the new routing is in place.
    engine_->processor().setInputRouting(kAllInputRoutings[std::size_t(index)]);
    engine_->saveSettings();
}

void MoonMenus::commitMonitor(int index)
{
    if (engine_)
        engine_->setIsMonitoring(index == 1);
}

} // namespace sorv
