#pragma once

// The live-input effect chain: four slots of hosted effects in two patches (A = slots 0 and 1,
// B = slots 2 and 3), blended by the crossfade and mixed with the dry input by the wet/dry amount.
//
// Threads: the engine owns one chain and calls render() on its real-time thread before anything
// else sees the input. Everything else runs on the main thread, except where an operation says it
// may run on any thread. Main-thread code reads and writes what the render thread shares only
// through these operations; the chain picks the memory order.
//
// A slot's unit is handed to the render thread by publishing a pointer; the unit it replaces is
// freed only once the render thread has been seen outside a block that could still hold it.

#include "platform/lv2/lv2_unit.h"
#include "platform/realtime/realtime.h"

#include <QString>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sorv {

struct FXChainState;
struct FXSlotState;

class InputFXChain {
public:
    using ComponentDescription = EffectDescription;
    using V2Param = EffectParam;

    // One installed effect. `id` names it in saved chains and across the family's apps.
    struct ComponentInfo {
        QString id;
        QString name;
        QString manufacturerName;
        ComponentDescription componentDescription;
        // The plug-in's class label, empty for none narrower than a plug-in.
        QString category;
    };

    using Completion = std::function<void(std::optional<QString> error)>;

    static constexpr int kSlotCount = 4;
    static constexpr bool isSlot(int slot) { return slot >= 0 && slot < kSlotCount; }

    // Without a host the chain hosts the installed LV2 plug-ins.
    explicit InputFXChain(int maxFrames, EffectHost* host = nullptr);
    ~InputFXChain();
    InputFXChain(const InputFXChain&) = delete;
    InputFXChain& operator=(const InputFXChain&) = delete;

    // The mix (main thread): all effects bypassed, the blend of patch A (1) and B (0), and the
    // wet share against the dry input. The render thread moves to a new crossfade or wet/dry
    // amount by a ramp of mixRampFrames, so a pad's jump is no click; a restored chain (apply())
    // takes its own at once.
    static constexpr std::uint32_t mixRampFrames = 480;
    bool bypassAll() const noexcept { return bypassAll_.load(std::memory_order_relaxed); }
    void setBypassAll(bool on) noexcept { bypassAll_.store(on, std::memory_order_relaxed); }
    float crossfade() const noexcept { return crossfade_.load(std::memory_order_relaxed); }
    void setCrossfade(float amount) noexcept { crossfade_.store(amount, std::memory_order_relaxed); }
    float wetDry() const noexcept { return wetDry_.load(std::memory_order_relaxed); }
    void setWetDry(float amount) noexcept { wetDry_.store(amount, std::memory_order_relaxed); }
    // The name of the effect the render thread is in now, empty when it is in none (a render
    // that never comes back names the plug-in that hangs).
    QString slotInRenderName() const;
    // Any thread: blocks render() has processed (a block it refused as too long is not counted).
    std::uint64_t renderPasses() const noexcept { return renderPasses_.load(std::memory_order_relaxed); }
    const int maxFrames;

    // The slot's own bypass: the render thread passes the slot over while it is set. A load or a
    // clear turns it off.
    bool isBypassed(int slot) const;
    void setBypassed(int slot, bool bypassed);
    // The name of the effect the slot holds (or is still named after), empty for none.
    QString slotName(int slot) const;
    // The render thread's failures of the slot's unit since it was loaded: how many blocks it
    // refused, and the status of the last refusal. A clear leaves them; a load starts afresh.
    struct RenderFailures {
        std::uint32_t count = 0;
        std::int32_t lastStatus = 0;
    };
    RenderFailures renderFailures(int slot) const;
    // The slot's unit, for a plug-in window; valid until the slot's unit leaves the chain (see
    // setUnitLeaving).
    EffectUnit* unit(int slot) const;
    // Waits up to `limit` for the loads still instantiating off the main thread and installs
    // them, so the render thread has them at its next block; false when one is still out.
    bool finishLoadsNow(std::chrono::milliseconds limit);
    // Makes a load of the slot that is still instantiating come to nothing.
    void cancelLoad(int slot);

    // Runs on the main thread just before a slot's unit leaves the chain (cleared, replaced by a
    // load or a restore, or the chain destroyed), while the unit still exists: a plug-in window
    // that holds a pointer into the unit closes here. Empty for none.
    void setUnitLeaving(std::function<void(int slot)> leaving);

    // The id text of a description: the plug-in URI.
    static QString componentID(const ComponentDescription& description);

    // Installed effects with audio in and out, sorted case-insensitively by name.
    std::vector<ComponentInfo> availableEffects() const;

    bool isSlotLoaded(int slot) const;
    // True when the slot's unit keeps a full state of its own ("version-3").
    bool slotHasFullState(int slot) const;

    // Loads into slot 0-3. Units with a full state instantiate off the main thread and complete
    // later on the main thread (the latest load of a slot wins); the others complete before
    // load() returns.
    void load(const ComponentInfo& component, int slot, double sampleRate, Completion completion);
    std::optional<QString> loadV2(const ComponentInfo& component, int slot, double sampleRate);
    void clearSlot(int slot);

    std::vector<V2Param> v2Params(int slot) const;
    void setV2Param(int slot, std::uint32_t id, float value);
    std::optional<float> v2ParamValue(int slot, std::uint32_t id) const;

    // Saved state (fx_chain_state.h).
    FXChainState snapshot() const;
    // A chain saved with more effects than there are slots (a slot number past the last) keeps
    // those in the slots and leaves the rest out, logged ("fx.restore.leftOut").
    void apply(const FXChainState& state, double sampleRate);
    // How many effects of the chain applied last were left out for want of a slot.
    int leftOutOfSlots() const { return leftOutOfSlots_; }
    void restoreState(const std::optional<QString>& error, const FXSlotState& entry,
                      const std::function<void()>& completion);

    // Real-time thread: processes one block in place. Never allocates, locks or blocks.
    SORV_RT void render(float* inL, float* inR, std::uint32_t frames, std::uint64_t sampleTime) noexcept;

    // Main thread: prints the render failures the render thread handed over. A timer of the
    // chain calls it while an event loop runs and a unit is loaded.
    void drainReports();

private:
    // What the render thread sees of a loaded slot: published as one pointer.
    struct LoadedUnit {
        std::unique_ptr<EffectUnit> unit;
        bool fullState = false; // state saved as the unit's full state
        char name[64] = {}; // for the render thread's failure report
    };

    struct Slot {
        std::atomic<LoadedUnit*> loaded{nullptr};
        std::atomic<bool> bypass{false};
        // Render thread writes, main thread reads: counted and kept relaxed, as figures to show.
        std::atomic<std::uint32_t> failCount{0};
        std::atomic<std::int32_t> lastStatus{0};
        // Main thread only.
        QString name;
        std::optional<ComponentDescription> desc;
        std::uint64_t loadGeneration = 0;
    };

    using Prepare = std::function<void(EffectUnit&)>;
    void startLoad(const ComponentInfo& component, int slot, double sampleRate, Completion completion, Prepare prepare);
    std::optional<QString> loadSync(const ComponentInfo& component, int slot, double sampleRate,
                                    const Prepare& prepare);
    void finishLoads();
    void install(int slot, std::unique_ptr<EffectUnit> unit, const ComponentInfo& component);
    void unitLeaving(int slot);
    void retire(LoadedUnit* old);
    void reclaim(bool wait);
    SORV_RT void renderSlot(int slot, float* patchL, float* patchR, std::uint32_t frames,
                            std::uint64_t sampleTime) noexcept;
    static void restoreInto(EffectUnit& unit, bool fullState, const FXSlotState& entry);

    EffectHost& host_;
    // `slots` itself is a Qt keyword macro.
    std::array<Slot, kSlotCount> fxSlots_;
    std::atomic<std::uint64_t> renderPasses_{0};
    std::atomic<int> slotInRender_{-1};
    std::function<void(int slot)> onUnitLeaving_;
    int leftOutOfSlots_ = 0;

    std::atomic<bool> bypassAll_{false};
    std::atomic<float> crossfade_{0.5f};
    std::atomic<float> wetDry_{1.0f};
    // Render thread only: where the mix ramps are.
    float crossfadeNow_ = 0.5f;
    float wetDryNow_ = 1.0f;
    // Set by apply(): a whole new chain takes its mix at once, as it takes its units.
    std::atomic<bool> snapMix_{false};

    // Loads instantiating off the main thread put their results here; shared with those
    // threads, so it outlives a chain destroyed while they run.
    struct FinishedLoad {
        std::uint64_t generation;
        int slot;
        ComponentInfo component;
        Completion completion;
        Prepare prepare;
        EffectLoadResult result;
    };
    struct LoadInbox {
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<FinishedLoad> done;
    };
    std::shared_ptr<LoadInbox> inbox_;
    std::unique_ptr<QTimer> loadTimer_;
    int loadsInFlight_ = 0;

    // Odd while render() is inside a block; counts every block. Together with the published slot
    // pointers this tells the main thread when a replaced unit can no longer be in use.
    std::atomic<std::uint32_t> renderSeq_{0};
    struct Retired {
        LoadedUnit* unit;
        std::uint32_t seq;
    };
    std::vector<Retired> retired_;

    // A slot's first render failure since its load, handed from the render thread to the main
    // thread for printing: fields are written before `pending` is released.
    struct FailureReport {
        std::atomic<bool> pending{false};
        std::int32_t status = 0;
        std::uint32_t frames = 0;
        char name[64] = {};
    };
    std::array<FailureReport, kSlotCount> reports_;
    std::unique_ptr<QTimer> reportTimer_;
    // Runs the report timer while some slot holds a unit (main thread).
    void watchReportsWhileLoaded();

    std::vector<float> tempBufL_, tempBufR_;
    std::vector<float> patchAL_, patchAR_, patchBL_, patchBR_;
};

} // namespace sorv
