#include "audio/input_fx_chain.h"

#include "audio/fx_chain_state.h"
#include "platform/base/event_log.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace sorv {

InputFXChain::InputFXChain(int maxFrames_, EffectHost* host)
    : maxFrames(maxFrames_), host_(host ? *host : lv2Host()), inbox_(std::make_shared<LoadInbox>()),
      tempBufL_(std::size_t(std::max(maxFrames_, 0)), 0.0f), tempBufR_(tempBufL_.size(), 0.0f),
      patchAL_(tempBufL_.size(), 0.0f), patchAR_(tempBufL_.size(), 0.0f), patchBL_(tempBufL_.size(), 0.0f),
      patchBR_(tempBufL_.size(), 0.0f)
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        // Started while a unit is loaded: only a unit's render fails.
        reportTimer_ = std::make_unique<QTimer>();
        reportTimer_->setInterval(250);
        QObject::connect(reportTimer_.get(), &QTimer::timeout, [this] { drainReports(); });
    }
}

InputFXChain::~InputFXChain()
{
    loadTimer_.reset();
    // The engine stops rendering before it destroys its chain.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        unitLeaving(slot);
        delete fxSlots_[slot].loaded.exchange(nullptr);
    }
    for (const Retired& r : retired_)
        delete r.unit;
}

QString InputFXChain::componentID(const ComponentDescription& description)
{
    return QString::fromStdString(description.uri);
}

QString InputFXChain::slotInRenderName() const
{
    const int slot = slotInRender_.load(std::memory_order_relaxed);
    return isSlot(slot) ? fxSlots_[slot].name : QString();
}

bool InputFXChain::isSlotLoaded(int slot) const
{
    if (!isSlot(slot))
        return false;
    return fxSlots_[slot].loaded.load(std::memory_order_acquire) != nullptr;
}

bool InputFXChain::slotHasFullState(int slot) const
{
    if (!isSlot(slot))
        return false;
    const LoadedUnit* u = fxSlots_[slot].loaded.load(std::memory_order_acquire);
    return u && u->fullState;
}

bool InputFXChain::isBypassed(int slot) const
{
    return isSlot(slot) && fxSlots_[slot].bypass.load(std::memory_order_relaxed);
}

void InputFXChain::setBypassed(int slot, bool bypassed)
{
    if (isSlot(slot))
        fxSlots_[slot].bypass.store(bypassed, std::memory_order_relaxed);
}

QString InputFXChain::slotName(int slot) const
{
    return isSlot(slot) ? fxSlots_[slot].name : QString();
}

InputFXChain::RenderFailures InputFXChain::renderFailures(int slot) const
{
    if (!isSlot(slot))
        return {};
    const Slot& s = fxSlots_[slot];
    return {s.failCount.load(std::memory_order_relaxed), s.lastStatus.load(std::memory_order_relaxed)};
}

EffectUnit* InputFXChain::unit(int slot) const
{
    if (!isSlot(slot))
        return nullptr;
    const LoadedUnit* loaded = fxSlots_[slot].loaded.load(std::memory_order_acquire);
    return loaded ? loaded->unit.get() : nullptr;
}

void InputFXChain::cancelLoad(int slot)
{
    if (isSlot(slot))
        ++fxSlots_[slot].loadGeneration;
}

void InputFXChain::setUnitLeaving(std::function<void(int slot)> leaving)
{
    onUnitLeaving_ = std::move(leaving);
}

namespace {

struct MixGains {
    float dry, wet, a, b;
};

// Real-time. The patches blend by a smoothstep of the crossfade; towards the middle of the wet/dry range
// each patch keeps a ninth of the other, so the mix never thins to one patch alone.
SORV_RT MixGains mixGains(float crossfade, float wetDry) noexcept
{
    const float s = crossfade * crossfade * (3.0f - 2.0f * crossfade);
    const float leak = (1.0f - std::fabs(2.0f * wetDry - 1.0f)) / 9.0f;
    return {1.0f - wetDry, wetDry, leak + s * (1.0f - 2.0f * leak), leak + (1.0f - s) * (1.0f - 2.0f * leak)};
}

} // namespace

void InputFXChain::render(float* inL, float* inR, std::uint32_t frames, std::uint64_t sampleTime) noexcept
{
    if (maxFrames < 0 || frames > std::uint32_t(maxFrames))
        return;
    // Entering a block: from here until the matching increment the slot pointers read below may
    // be in use. seq_cst pairs with the main thread's exchange-then-load in retire().
    renderSeq_.fetch_add(1, std::memory_order_seq_cst);
    if (!bypassAll_.load(std::memory_order_relaxed)) {
        const std::size_t bytes = std::size_t(frames) * sizeof(float);
        std::memcpy(patchAL_.data(), inL, bytes);
        std::memcpy(patchBL_.data(), inL, bytes);
        std::memcpy(patchAR_.data(), inR, bytes);
        std::memcpy(patchBR_.data(), inR, bytes);

        renderSlot(0, patchAL_.data(), patchAR_.data(), frames, sampleTime);
        renderSlot(1, patchAL_.data(), patchAR_.data(), frames, sampleTime);
        renderSlot(2, patchBL_.data(), patchBR_.data(), frames, sampleTime);
        renderSlot(3, patchBL_.data(), patchBR_.data(), frames, sampleTime);

        const float c = std::clamp(crossfade_.load(std::memory_order_relaxed), 0.0f, 1.0f);
        const float w = std::clamp(wetDry_.load(std::memory_order_relaxed), 0.0f, 1.0f);
        const float* aL = patchAL_.data();
        const float* aR = patchAR_.data();
        const float* bL = patchBL_.data();
        const float* bR = patchBR_.data();
        if (snapMix_.exchange(false, std::memory_order_relaxed)) {
            crossfadeNow_ = c;
            wetDryNow_ = w;
        }
        MixGains g = mixGains(crossfadeNow_, wetDryNow_);
        const bool ramping = crossfadeNow_ != c || wetDryNow_ != w;
        for (std::uint32_t i = 0; i < frames; ++i) {
            if (ramping) {
                constexpr float step = 1.0f / float(mixRampFrames);
                crossfadeNow_ += std::clamp(c - crossfadeNow_, -step, step);
                wetDryNow_ += std::clamp(w - wetDryNow_, -step, step);
                g = mixGains(crossfadeNow_, wetDryNow_);
            }
            inL[i] = g.dry * inL[i] + g.wet * (g.a * aL[i] + g.b * bL[i]);
            inR[i] = g.dry * inR[i] + g.wet * (g.a * aR[i] + g.b * bR[i]);
        }
    }
    renderPasses_.fetch_add(1, std::memory_order_relaxed);
    renderSeq_.fetch_add(1, std::memory_order_release);
}

void InputFXChain::renderSlot(int slot, float* patchL, float* patchR, std::uint32_t frames,
                              std::uint64_t sampleTime) noexcept
{
    Slot& s = fxSlots_[slot];
    LoadedUnit* loaded = s.loaded.load(std::memory_order_seq_cst);
    if (!loaded || s.bypass.load(std::memory_order_relaxed))
        return;
    const std::size_t bytes = std::size_t(frames) * sizeof(float);
    std::memcpy(tempBufL_.data(), patchL, bytes);
    std::memcpy(tempBufR_.data(), patchR, bytes);
    slotInRender_.store(slot, std::memory_order_relaxed);
    const int status = loaded->unit->render(tempBufL_.data(), tempBufR_.data(), patchL, patchR, frames, sampleTime);
    slotInRender_.store(-1, std::memory_order_relaxed);
    if (status == 0)
        return;
    std::memcpy(patchL, tempBufL_.data(), bytes);
    std::memcpy(patchR, tempBufR_.data(), bytes);
    const std::uint32_t count = s.failCount.fetch_add(1, std::memory_order_relaxed) + 1;
    s.lastStatus.store(status, std::memory_order_relaxed);
    FailureReport& report = reports_[slot];
    // Once per successful load, so the console is not flooded by a unit that keeps failing; the
    // main thread prints it.
    if (count == 1 && !report.pending.load(std::memory_order_acquire)) {
        report.status = status;
        report.frames = frames;
        std::memcpy(report.name, loaded->name, sizeof report.name);
        report.pending.store(true, std::memory_order_release);
    }
}

void InputFXChain::drainReports()
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        FailureReport& report = reports_[slot];
        if (!report.pending.load(std::memory_order_acquire))
            continue;
        std::printf("[InputFX] slot %d '%s' render failed: %d frames=%u\n", slot, report.name, int(report.status),
                    unsigned(report.frames));
        std::fflush(stdout);
        report.pending.store(false, std::memory_order_release);
    }
}

std::vector<InputFXChain::ComponentInfo> InputFXChain::availableEffects() const
{
    std::vector<ComponentInfo> list;
    for (EffectInfo& info : host_.installedEffects())
        list.push_back({componentID(info.description), std::move(info.name), std::move(info.manufacturerName),
                        std::move(info.description), std::move(info.category)});
    return list;
}

namespace {

QString v2LoadError(const EffectLoadResult& r)
{
    switch (r.failure) {
    case EffectLoadFailure::notFound:
        return QStringLiteral("v2 component not found");
    case EffectLoadFailure::instantiate:
        return QStringLiteral("v2 instantiate failed: %1").arg(r.status);
    case EffectLoadFailure::incompatibleFormat:
        return QStringLiteral("v2 format rejected: %1").arg(r.status);
    case EffectLoadFailure::configure:
    case EffectLoadFailure::none:
        break;
    }
    return QStringLiteral("v2 initialize failed: %1").arg(r.status);
}

QString fullStateLoadError(const EffectLoadResult& r)
{
    const QString detail = r.detail.isEmpty() ? QStringLiteral("unknown") : r.detail;
    switch (r.failure) {
    case EffectLoadFailure::incompatibleFormat:
        return QStringLiteral("Plugin kept incompatible format: ") + detail;
    case EffectLoadFailure::configure:
        return QStringLiteral("Configure failed: ") + detail;
    default:
        return QStringLiteral("Instantiate failed: ") + detail;
    }
}

} // namespace

void InputFXChain::load(const ComponentInfo& component, int slot, double sampleRate, Completion completion)
{
    startLoad(component, slot, sampleRate, std::move(completion), {});
}

std::optional<QString> InputFXChain::loadV2(const ComponentInfo& component, int slot, double sampleRate)
{
    if (!isSlot(slot))
        return QStringLiteral("v2 component not found");
    ++fxSlots_[slot].loadGeneration;
    return loadSync(component, slot, sampleRate, {});
}

void InputFXChain::startLoad(const ComponentInfo& component, int slot, double sampleRate, Completion completion,
                             Prepare prepare)
{
    if (!isSlot(slot))
        return;
    // Any load of this slot still in flight is stale from here on. The slot keeps its current
    // unit until the new one is ready, so a failed load leaves a working unit in place.
    const std::uint64_t generation = ++fxSlots_[slot].loadGeneration;
    if (!(component.componentDescription.flags & kEffectFlagFullState)) {
        auto error = loadSync(component, slot, sampleRate, prepare);
        if (completion)
            completion(error);
        return;
    }
    // Plug-ins with a state of their own can be slow to instantiate: off the main thread, on a
    // thread of its own. The result comes back through the inbox, which the main thread polls
    // while loads are in flight; everything crosses under the inbox's mutex.
    if (!loadTimer_) {
        loadTimer_ = std::make_unique<QTimer>();
        loadTimer_->setInterval(5);
        QObject::connect(loadTimer_.get(), &QTimer::timeout, [this] { finishLoads(); });
    }
    ++loadsInFlight_;
    loadTimer_->start();
    std::thread([inbox = inbox_, host = &host_, component, slot, sampleRate, frames = std::uint32_t(maxFrames),
                 generation, completion = std::move(completion), prepare = std::move(prepare)]() mutable {
        EffectLoadResult result = host->instantiate(component.componentDescription, sampleRate, frames);
        std::lock_guard lock(inbox->mutex);
        inbox->done.push_back(
            {generation, slot, std::move(component), std::move(completion), std::move(prepare), std::move(result)});
        inbox->arrived.notify_all();
    }).detach();
}

bool InputFXChain::finishLoadsNow(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (loadsInFlight_ > 0) {
        {
            std::unique_lock lock(inbox_->mutex);
            if (!inbox_->arrived.wait_until(lock, deadline, [this] { return !inbox_->done.empty(); }))
                return false;
        }
        finishLoads();
    }
    return true;
}

void InputFXChain::finishLoads()
{
    std::vector<FinishedLoad> done;
    {
        std::lock_guard lock(inbox_->mutex);
        done.swap(inbox_->done);
    }
    for (FinishedLoad& load : done) {
        --loadsInFlight_;
        if (fxSlots_[load.slot].loadGeneration != load.generation)
            continue; // a later load or a clear of this slot won; the unit is dropped
        if (!load.result.unit) {
            if (load.completion)
                load.completion(fullStateLoadError(load.result));
            continue;
        }
        // Restoring must not overlap run(): the unit is not installed yet.
        if (load.prepare)
            load.prepare(*load.result.unit);
        install(load.slot, std::move(load.result.unit), load.component);
        if (load.completion)
            load.completion(std::nullopt);
    }
    if (loadsInFlight_ <= 0 && loadTimer_)
        loadTimer_->stop();
}

std::optional<QString> InputFXChain::loadSync(const ComponentInfo& component, int slot, double sampleRate,
                                              const Prepare& prepare)
{
    EffectLoadResult result = host_.instantiate(component.componentDescription, sampleRate, std::uint32_t(maxFrames));
    if (!result.unit)
        return v2LoadError(result);
    if (prepare)
        prepare(*result.unit);
    install(slot, std::move(result.unit), component);
    return std::nullopt;
}

void InputFXChain::install(int slot, std::unique_ptr<EffectUnit> unit, const ComponentInfo& component)
{
    auto* loaded = new LoadedUnit;
    loaded->fullState = unit->hasFullState();
    loaded->unit = std::move(unit);
    const QByteArray name = component.name.toUtf8().left(int(sizeof loaded->name) - 1);
    std::memcpy(loaded->name, name.constData(), std::size_t(name.size()));

    unitLeaving(slot);
    Slot& s = fxSlots_[slot];
    s.failCount.store(0, std::memory_order_relaxed);
    s.lastStatus.store(0, std::memory_order_relaxed);
    s.bypass.store(false, std::memory_order_relaxed);
    s.name = component.name;
    s.desc = component.componentDescription;
    retire(s.loaded.exchange(loaded, std::memory_order_seq_cst));
    watchReportsWhileLoaded();
}

void InputFXChain::clearSlot(int slot)
{
    if (!isSlot(slot))
        return;
    ++fxSlots_[slot].loadGeneration;
    unitLeaving(slot);
    Slot& s = fxSlots_[slot];
    s.bypass.store(false, std::memory_order_relaxed);
    s.name.clear();
    s.desc.reset();
    retire(s.loaded.exchange(nullptr, std::memory_order_seq_cst));
    watchReportsWhileLoaded();
}

void InputFXChain::watchReportsWhileLoaded()
{
    if (!reportTimer_)
        return;
    const bool anyLoaded = std::any_of(fxSlots_.begin(), fxSlots_.end(), [](const Slot& slot) {
        return slot.loaded.load(std::memory_order_acquire) != nullptr;
    });
    if (anyLoaded && !reportTimer_->isActive()) {
        reportTimer_->start();
    } else if (!anyLoaded && reportTimer_->isActive()) {
        reportTimer_->stop();
        drainReports(); // what the last unit's render handed over before it left
    }
}

void InputFXChain::unitLeaving(int slot)
{
    if (onUnitLeaving_ && fxSlots_[slot].loaded.load(std::memory_order_acquire))
        onUnitLeaving_(slot);
}

void InputFXChain::retire(LoadedUnit* old)
{
    if (old) {
        // Read after the exchange that unpublished `old` (both seq_cst, paired with render()).
        retired_.push_back({old, renderSeq_.load(std::memory_order_seq_cst)});
    }
    reclaim(true);
}

void InputFXChain::reclaim(bool wait)
{
    // A unit may go once the render thread was outside any block when it was unpublished (even
    // sequence), or has since left the block it was in. Waiting spins, yielding, for at most the
    // length of a stalled block; a unit still held after that stays here for a later call.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    auto released = [this](const Retired& r) {
        return (r.seq & 1u) == 0 || renderSeq_.load(std::memory_order_acquire) != r.seq;
    };
    for (auto it = retired_.begin(); it != retired_.end();) {
        while (wait && !released(*it) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (released(*it)) {
            delete it->unit;
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<InputFXChain::V2Param> InputFXChain::v2Params(int slot) const
{
    if (!isSlot(slot))
        return {};
    const LoadedUnit* u = fxSlots_[slot].loaded.load(std::memory_order_acquire);
    return u ? u->unit->params() : std::vector<V2Param>{};
}

void InputFXChain::setV2Param(int slot, std::uint32_t id, float value)
{
    if (!isSlot(slot))
        return;
    if (LoadedUnit* u = fxSlots_[slot].loaded.load(std::memory_order_acquire))
        u->unit->setParam(id, value);
}

std::optional<float> InputFXChain::v2ParamValue(int slot, std::uint32_t id) const
{
    if (!isSlot(slot))
        return std::nullopt;
    const LoadedUnit* u = fxSlots_[slot].loaded.load(std::memory_order_acquire);
    return u ? u->unit->param(id) : std::nullopt;
}

// ---- The chain as an FXChainState: captured, and applied back ----

FXChainState InputFXChain::snapshot() const
{
    FXChainState state;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Slot& s = fxSlots_[slot];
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
    leftOutOfSlots_ = 0;
    for (const FXSlotState& entry : state.slotStates) {
        if (isSlot(entry.slot))
            named[entry.slot] = true;
        else
            ++leftOutOfSlots_;
    }
    if (leftOutOfSlots_ > 0)
        perfLog("fx.restore.leftOut", std::to_string(leftOutOfSlots_) + " of " +
                                          std::to_string(state.slotStates.size()) +
                                          " saved effects left out: the chain has " + std::to_string(kSlotCount) +
                                          " slots");
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (!named[slot] && (isSlotLoaded(slot) || fxSlots_[slot].desc))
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
        setBypassed(entry.slot, entry.bypass);
    if (completion)
        completion();
}

} // namespace sorv
