#include "audio/input_fx_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace sorv {

namespace {

// A host that has nothing installed: the chain's default until the LV2 host is linked in.
class EmptyHost final : public EffectHost {
public:
    std::vector<EffectInfo> installedEffects() override { return {}; }
    EffectLoadResult instantiate(const EffectDescription&, double, std::uint32_t) override
    {
        return {nullptr, EffectLoadFailure::notFound, kEffectStatusNotFound, QStringLiteral("not installed")};
    }
};

EffectHost& defaultHost()
{
    static EmptyHost host;
    return host;
}

} // namespace

InputFXChain::InputFXChain(int maxFrames_, EffectHost* host)
    : maxFrames(maxFrames_)
    , host_(host ? *host : defaultHost())
    , self_(std::make_shared<InputFXChain*>(this))
    , tempBufL_(std::size_t(std::max(maxFrames_, 0)), 0.0f)
    , tempBufR_(tempBufL_.size(), 0.0f)
    , patchAL_(tempBufL_.size(), 0.0f)
    , patchAR_(tempBufL_.size(), 0.0f)
    , patchBL_(tempBufL_.size(), 0.0f)
    , patchBR_(tempBufL_.size(), 0.0f)
{
}

InputFXChain::~InputFXChain()
{
    self_.reset();
    // The engine stops rendering before it destroys its chain.
    for (Slot& s : fxSlots)
        delete s.loaded.exchange(nullptr);
    for (const Retired& r : retired_)
        delete r.unit;
}

QString InputFXChain::componentID(const ComponentDescription& description)
{
    return QString::fromStdString(description.uri);
}

bool InputFXChain::isSlotLoaded(int slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    return fxSlots[slot].loaded.load(std::memory_order_acquire) != nullptr;
}

bool InputFXChain::slotHasFullState(int slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    const LoadedUnit* u = fxSlots[slot].loaded.load(std::memory_order_acquire);
    return u && u->fullState;
}

// SORV_RT
void InputFXChain::render(float* inL, float* inR, std::uint32_t frames, std::uint64_t sampleTime) noexcept
{
    if (maxFrames < 0 || frames > std::uint32_t(maxFrames))
        return;
    // Entering a block: from here until the matching increment the slot pointers read below may
    // be in use. seq_cst pairs with the main thread's exchange-then-load in retire().
    renderSeq_.fetch_add(1, std::memory_order_seq_cst);
    if (!bypassAll.load(std::memory_order_relaxed)) {
        const std::size_t bytes = std::size_t(frames) * sizeof(float);
        std::memcpy(patchAL_.data(), inL, bytes);
        std::memcpy(patchBL_.data(), inL, bytes);
        std::memcpy(patchAR_.data(), inR, bytes);
        std::memcpy(patchBR_.data(), inR, bytes);

        renderSlot(0, patchAL_.data(), patchAR_.data(), frames, sampleTime);
        renderSlot(1, patchAL_.data(), patchAR_.data(), frames, sampleTime);
        renderSlot(2, patchBL_.data(), patchBR_.data(), frames, sampleTime);
        renderSlot(3, patchBL_.data(), patchBR_.data(), frames, sampleTime);

        const float c = std::clamp(crossfade.load(std::memory_order_relaxed), 0.0f, 1.0f);
        const float w = std::clamp(wetDry.load(std::memory_order_relaxed), 0.0f, 1.0f);
        const float s = c * c * (3.0f - 2.0f * c);
        const float leak = (1.0f - std::fabs(2.0f * w - 1.0f)) / 9.0f;
        const float gA = leak + s * (1.0f - 2.0f * leak);
        const float gB = leak + (1.0f - s) * (1.0f - 2.0f * leak);
        const float dry = 1.0f - w;
        const float* aL = patchAL_.data();
        const float* aR = patchAR_.data();
        const float* bL = patchBL_.data();
        const float* bR = patchBR_.data();
        for (std::uint32_t i = 0; i < frames; ++i) {
            inL[i] = dry * inL[i] + w * (gA * aL[i] + gB * bL[i]);
            inR[i] = dry * inR[i] + w * (gA * aR[i] + gB * bR[i]);
        }
    }
    renderPass.fetch_add(1, std::memory_order_relaxed);
    renderSeq_.fetch_add(1, std::memory_order_release);
}

// SORV_RT
void InputFXChain::renderSlot(int slot, float* patchL, float* patchR, std::uint32_t frames,
                              std::uint64_t sampleTime) noexcept
{
    Slot& s = fxSlots[slot];
    LoadedUnit* loaded = s.loaded.load(std::memory_order_seq_cst);
    if (!loaded || s.bypass.load(std::memory_order_relaxed))
        return;
    const std::size_t bytes = std::size_t(frames) * sizeof(float);
    std::memcpy(tempBufL_.data(), patchL, bytes);
    std::memcpy(tempBufR_.data(), patchR, bytes);
    const int status = loaded->unit->render(tempBufL_.data(), tempBufR_.data(), patchL, patchR, frames, sampleTime);
    if (status == 0)
        return;
    std::memcpy(patchL, tempBufL_.data(), bytes);
    std::memcpy(patchR, tempBufR_.data(), bytes);
    const std::uint32_t count = failCounts[slot].fetch_add(1, std::memory_order_relaxed) + 1;
    lastStatuses[slot].store(status, std::memory_order_relaxed);
    if (count == 1) {
        // Once per successful load, so the console is not flooded by a unit that keeps failing.
        std::printf("[InputFX] slot %d '%s' render failed: %d frames=%u\n", slot, "", status, frames);
        std::fflush(stdout);
    }
}

} // namespace sorv
