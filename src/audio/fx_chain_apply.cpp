// Capturing the input effect chain as an FXChainState and applying one back.

#include "audio/fx_chain_state.h"
#include "audio/input_fx_chain.h"

#include <charconv>

namespace sorv {

FXChainState InputFXChain::snapshot() const
{
    FXChainState state;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Slot& s = fxSlots[slot];
        const LoadedUnit* loaded = s.loaded.load(std::memory_order_acquire);
        if (!loaded || !s.desc)
            continue;
        FXSlotState entry;
        entry.slot = slot;
        entry.componentID = componentID(*s.desc);
        entry.name = s.name;
        entry.bypass = s.bypass.load(std::memory_order_relaxed);
        if (loaded->fullState) {
            // A unit whose state can't be saved is kept without state: a later apply loads it
            // with its default settings.
            entry.pluginState = loaded->unit->fullState();
        } else {
            std::map<std::string, float> params;
            for (const V2Param& p : loaded->unit->params())
                params[std::to_string(p.id)] = loaded->unit->param(p.id).value_or(0.0f);
            entry.v2Params = std::move(params);
        }
        state.slotStates.push_back(std::move(entry));
    }
    state.bypassAll = bypassAll();
    state.crossfade = crossfade();
    state.wetDry = wetDry();
    return state;
}

namespace {

std::optional<std::uint32_t> parseParamID(const std::string& text)
{
    std::uint32_t id = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, id);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return id;
}

} // namespace

void InputFXChain::restoreInto(EffectUnit& unit, bool fullState, const FXSlotState& entry)
{
    if (entry.pluginState && fullState && unit.setFullState(*entry.pluginState))
        return;
    if (!entry.v2Params)
        return;
    for (const auto& [name, value] : *entry.v2Params)
        if (auto id = parseParamID(name))
            unit.setParam(*id, value);
}

void InputFXChain::apply(const FXChainState& state, double sampleRate)
{
    setBypassAll(state.bypassAll);
    setCrossfade(state.crossfade.value_or(0.5f));
    setWetDry(state.wetDry.value_or(1.0f));
    snapMix_.store(true, std::memory_order_relaxed);

    // A slot the state does not name is emptied, so the chain ends up as the state describes it
    // rather than as a mix of the old chain and the new one.
    std::array<bool, kSlotCount> named{};
    for (const FXSlotState& entry : state.slotStates)
        if (isSlot(entry.slot))
            named[entry.slot] = true;
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (!named[slot] && (isSlotLoaded(slot) || fxSlots[slot].desc))
            clearSlot(slot);

    const std::vector<ComponentInfo> installed = availableEffects();
    for (const FXSlotState& entry : state.slotStates) {
        if (!isSlot(entry.slot))
            continue;
        auto it = std::find_if(installed.begin(), installed.end(),
                               [&](const ComponentInfo& c) { return c.id == entry.componentID; });
        if (it == installed.end())
            continue; // not installed here: the slot keeps what it holds
        const bool fullState = it->componentDescription.flags & kEffectFlagFullState;
        // The chain itself calls the completion, so it is alive then.
        startLoad(
            *it, entry.slot, sampleRate,
            [this, entry](std::optional<QString> error) { restoreState(error, entry, [] {}); },
            [entry, fullState](EffectUnit& unit) { restoreInto(unit, fullState, entry); });
    }
}

void InputFXChain::restoreState(const std::optional<QString>& error, const FXSlotState& entry,
                                const std::function<void()>& completion)
{
    if (error)
        return;
    // The unit's settings were restored into it before it was installed; only the bypass,
    // which belongs to the slot, is left.
    if (isSlot(entry.slot))
        fxSlots[entry.slot].bypass.store(entry.bypass, std::memory_order_relaxed);
    if (completion)
        completion();
}

} // namespace sorv
