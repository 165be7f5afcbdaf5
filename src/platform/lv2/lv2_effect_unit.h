#pragma once

// One LV2 plug-in serving a stereo slot: a stereo plug-in as one instance, a mono plug-in as two
// (one per channel). Control ports are the unit's parameters; writes land in a staging array
// that render() copies into the ports before each run().
//
// Threads: `create` runs on any thread with the world's mutex held. `render` runs on the render
// thread alone and takes no lock. `setParam` and `param` run on the main thread while the unit
// renders: they meet render() only in the staging array's atomics. `fullState` may run while the
// unit renders and takes the world's mutex (never held by the render thread); `setFullState` and
// `instanceHandle`'s editor calls run on the main thread, `setFullState` only before the unit is
// installed. The unit is destroyed off the render thread, after the render thread let go of it.

#include "platform/lv2/lv2_unit.h"
#include "platform/lv2/lv2_world.h"

#include <lv2/log/log.h>
#include <lv2/options/options.h>

#include <atomic>
#include <memory>
#include <vector>

namespace sorv {

class LV2EffectUnit final : public EffectUnit {
public:
    // Creates and activates the instances. Call with the world's mutex held.
    static EffectLoadResult create(const LilvPlugin* plugin, double sampleRate, std::uint32_t maxFrames);
    ~LV2EffectUnit() override;

    SORV_RT int render(const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames,
                       std::uint64_t sampleTime) noexcept override;

    std::vector<EffectParam> params() const override { return params_; }
    std::optional<float> param(std::uint32_t id) const override;
    void setParam(std::uint32_t id, float value) override;

    bool hasFullState() const override { return hasState_; }

    // For the plug-in's own editor: the plug-in, and the instance it may reach into (the
    // left channel's, for a mono plug-in run twice).
    const LilvPlugin* plugin() const { return plugin_; }
    void* instanceHandle() const;
    std::optional<QByteArray> fullState() override;
    bool setFullState(const QByteArray& bytes) override;

private:
    enum class PortKind { audioIn, audioOut, controlIn, controlOut, atomIn, atomOut, cv, unused };
    struct Port {
        PortKind kind = PortKind::unused;
        std::string symbol;
    };
    struct Instance {
        LilvInstance* instance = nullptr;
        std::vector<float> controls; // one value per port index
        std::vector<std::vector<std::uint64_t>> atoms; // per port index, empty unless atom
        std::vector<float> cvIn, cvOut;
    };

    LV2EffectUnit(const LilvPlugin* plugin, double sampleRate, std::uint32_t maxFrames);
    void describeParams();
    int portIndex(const char* symbol) const;
    static const void* portValue(const char* symbol, void* user, std::uint32_t* size, std::uint32_t* type);
    static void setPortValue(const char* symbol, void* user, const void* value, std::uint32_t size, std::uint32_t type);

    const LilvPlugin* plugin_;
    std::uint32_t maxFrames_;
    float sampleRateF_;
    std::int32_t maxBlock_;
    std::int32_t minBlock_ = 0;
    bool hasState_ = false;
    LV2_URID sequenceType_ = 0;
    LV2_URID chunkType_ = 0;
    std::vector<Port> ports_;
    std::vector<std::uint32_t> audioIns_, audioOuts_;
    std::vector<Instance> instances_;
    std::unique_ptr<std::atomic<float>[]> staging_;
    std::vector<EffectParam> params_;
    float portValueScratch_ = 0.0f;

    // Features handed to each instance; they live as long as the unit.
    LV2_Options_Option options_[4]{};
    LV2_Feature mapFeature_{}, unmapFeature_{}, optionsFeature_{}, boundedFeature_{}, logFeature_{};
    LV2_Log_Log log_{};
    std::vector<const LV2_Feature*> features_;
};

} // namespace sorv
