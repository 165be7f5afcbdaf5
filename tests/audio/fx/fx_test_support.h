#pragma once

// Helpers of the effect-chain tests: the in-tree fixture plug-ins on the LV2 path, waiting for
// queued main-thread work, and hosts of scripted or refusing units for the faults real plug-ins
// can't show.

#include "../event_wait.h"
#include "audio/input_fx_chain.h"

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sorv::test {

// Puts the fixture bundle in front of the system's plug-ins. Must run before the first use of
// the LV2 host in the process.
inline void useFixturePlugins()
{
    const QByteArray binary = qgetenv("SORV_BINARY_DIR");
    const QByteArray rest = qEnvironmentVariableIsEmpty("LV2_PATH") ? QByteArray("/usr/lib/lv2") : qgetenv("LV2_PATH");
    if (!rest.startsWith(binary + "/tests/fx_lv2"))
        ::setenv("LV2_PATH", (binary + "/tests/fx_lv2:" + rest).constData(), 1);
}

// Renders silence until the chain's mix has ramped to what was set last.
inline void settleMix(InputFXChain& chain)
{
    std::vector<float> l(InputFXChain::mixRampFrames), r(InputFXChain::mixRampFrames);
    chain.render(l.data(), r.data(), InputFXChain::mixRampFrames, 0);
}

// Generous: the machine is shared and may be busy.
inline constexpr int kWaitMs = 20000;

// A unit that multiplies by `gain` (a parameter with id 0) and optionally fails every block.
class ScriptedUnit : public EffectUnit {
public:
    ScriptedUnit(float gain, int status, bool fullState) : gain_(gain), status_(status), fullState_(fullState) {}

    int render(const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames,
               std::uint64_t) noexcept override
    {
        if (status_ != 0)
            return status_;
        const float g = gain_.load(std::memory_order_relaxed);
        for (std::uint32_t i = 0; i < frames; ++i) {
            outL[i] = inL[i] * g;
            outR[i] = inR[i] * g;
        }
        return 0;
    }
    std::vector<EffectParam> params() const override
    {
        return {EffectParam{0, QStringLiteral("Gain"), 0.0f, 4.0f, 1.0f, std::nullopt, ParamScale::linear},
                EffectParam{42, QStringLiteral("Other"), 0.0f, 1.0f, 0.0f, std::nullopt, ParamScale::linear}};
    }
    std::optional<float> param(std::uint32_t id) const override
    {
        if (id == 0)
            return gain_.load();
        if (id == 42)
            return other_;
        return std::nullopt;
    }
    void setParam(std::uint32_t id, float value) override
    {
        if (id == 0)
            gain_.store(value);
        if (id == 42)
            other_ = value;
    }
    bool hasFullState() const override { return fullState_; }
    std::optional<QByteArray> fullState() override
    {
        if (!fullState_)
            return std::nullopt;
        return QByteArray::number(double(gain_.load()));
    }
    bool setFullState(const QByteArray& bytes) override
    {
        bool ok = false;
        const float g = bytes.toFloat(&ok);
        if (ok)
            gain_.store(g);
        return ok;
    }

private:
    std::atomic<float> gain_;
    int status_;
    bool fullState_;
    float other_ = 0.0f;
};

// Units by URI: "gain:<factor>" multiplies, "fail:<status>" fails every block, "refuse" can't
// be loaded; a leading "state-" gives the unit a full state (and an asynchronous load).
class ScriptedHost : public EffectHost {
public:
    std::vector<EffectInfo> installedEffects() override
    {
        std::vector<EffectInfo> list;
        for (const char* uri :
             {"gain:0.5", "gain:2", "gain:3", "fail:-7", "refuse", "state-gain:0.25", "state-gain:4", "state-refuse"})
            list.push_back(info(uri));
        return list;
    }
    EffectLoadResult instantiate(const EffectDescription& d, double, std::uint32_t) override
    {
        instantiations.fetch_add(1);
        std::string uri = d.uri;
        const bool fullState = uri.rfind("state-", 0) == 0;
        if (fullState)
            uri = uri.substr(6);
        if (uri == "refuse")
            return {nullptr, EffectLoadFailure::instantiate, kEffectStatusFailedInitialization,
                    QStringLiteral("scripted refusal")};
        const auto colon = uri.find(':');
        const std::string kind = uri.substr(0, colon);
        const std::string arg = colon == std::string::npos ? "" : uri.substr(colon + 1);
        if (kind == "gain")
            return {std::make_unique<ScriptedUnit>(std::stof(arg), 0, fullState), EffectLoadFailure::none, 0, {}};
        if (kind == "fail")
            return {std::make_unique<ScriptedUnit>(1.0f, std::stoi(arg), fullState), EffectLoadFailure::none, 0, {}};
        return {nullptr, EffectLoadFailure::notFound, kEffectStatusNotFound, {}};
    }

    static EffectInfo info(const std::string& uri)
    {
        const bool fullState = uri.rfind("state-", 0) == 0;
        return {EffectDescription{uri, fullState ? kEffectFlagFullState : 0u}, QString::fromStdString(uri),
                QStringLiteral("Scripted"), {}};
    }
    static InputFXChain::ComponentInfo component(const std::string& uri)
    {
        EffectInfo i = info(uri);
        return {QString::fromStdString(uri), i.name, i.manufacturerName, i.description, i.category};
    }

    std::atomic<int> instantiations{0};
};

// A unit that refuses every block with `status`, otherwise the unit it wraps.
class RefusingUnit : public EffectUnit {
public:
    RefusingUnit(std::unique_ptr<EffectUnit> inner, int status) : inner_(std::move(inner)), status_(status) {}

    int render(const float*, const float*, float*, float*, std::uint32_t, std::uint64_t) noexcept override
    {
        return status_;
    }
    std::vector<EffectParam> params() const override { return inner_->params(); }
    std::optional<float> param(std::uint32_t id) const override { return inner_->param(id); }
    void setParam(std::uint32_t id, float value) override { inner_->setParam(id, value); }
    bool hasFullState() const override { return inner_->hasFullState(); }
    std::optional<QByteArray> fullState() override { return inner_->fullState(); }
    bool setFullState(const QByteArray& bytes) override { return inner_->setFullState(bytes); }

private:
    std::unique_ptr<EffectUnit> inner_;
    int status_;
};

// The installed LV2 plug-ins, where the units of the URIs in `refusing` refuse every block with
// the status given: a render fault no real plug-in shows on demand. Fill `refusing` before the
// loads it is meant for.
class RefusingLV2Host : public EffectHost {
public:
    std::map<QString, int> refusing;

    std::vector<EffectInfo> installedEffects() override { return lv2Host().installedEffects(); }
    EffectLoadResult instantiate(const EffectDescription& d, double sampleRate, std::uint32_t maxFrames) override
    {
        EffectLoadResult result = lv2Host().instantiate(d, sampleRate, maxFrames);
        const auto it = refusing.find(QString::fromStdString(d.uri));
        if (result.unit && it != refusing.end())
            result.unit = std::make_unique<RefusingUnit>(std::move(result.unit), it->second);
        return result;
    }
};

} // namespace sorv::test
