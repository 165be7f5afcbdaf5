#pragma once

// The effect-unit layer the input chain hosts: an installed effect and a running instance of it.
// The LV2 implementation (lv2_host.cpp) keeps lilv behind this interface; tests can hand the
// chain a fault-injecting host instead.

#include "platform/realtime/realtime.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorv {

// Bit of `EffectDescription::flags` marking a unit that saves and restores its own full state
// (an LV2 plug-in with the state interface). Units without it are kept by their parameter values.
inline constexpr std::uint32_t kEffectFlagFullState = 0x4;

// Names one installed effect. For LV2 the identity is the plug-in URI.
struct EffectDescription {
    std::string uri;
    std::uint32_t flags = 0;

    friend bool operator==(const EffectDescription&, const EffectDescription&) = default;
};

struct EffectInfo {
    EffectDescription description;
    QString name;
    QString manufacturerName;
    // The plug-in's class as hosts group by it ("Delay", "Reverb", "Filter" …); empty for a
    // plug-in of no narrower class.
    QString category;
};

// How a parameter's control moves over its range.
enum class ParamScale { linear, logAudio, squared };

struct EffectParam {
    std::uint32_t id = 0; // the control port's index
    QString name;
    float min = 0.0f;
    float max = 1.0f;
    float def = 0.0f;
    std::optional<QString> unitLabel;
    ParamScale scale = ParamScale::linear;
};

// One instantiated effect, stereo in and stereo out whatever the plug-in's own layout.
class EffectUnit {
public:
    virtual ~EffectUnit() = default;

    // Render thread. Reads `frames` samples from inL/inR, writes outL/outR (separate buffers).
    // Returns 0, or a non-zero status when the block could not be processed.
    SORV_RT virtual int render(const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames,
                               std::uint64_t sampleTime) noexcept = 0;

    // Main thread.
    virtual std::vector<EffectParam> params() const = 0;
    virtual std::optional<float> param(std::uint32_t id) const = 0;
    // Takes effect at the start of the next rendered block.
    virtual void setParam(std::uint32_t id, float value) = 0;

    virtual bool hasFullState() const = 0;
    // The unit's full state as opaque bytes, or none when it has none or saving failed.
    // May run while the unit renders.
    virtual std::optional<QByteArray> fullState() = 0;
    // Must not overlap render(): only called on a unit that is not installed yet.
    virtual bool setFullState(const QByteArray& bytes) = 0;
};

// Why an instantiation failed; the chain turns it into the text it reports.
enum class EffectLoadFailure {
    none,
    notFound, // no installed plug-in with that identity
    instantiate, // the plug-in refused to instantiate (or needs a feature we lack)
    incompatibleFormat, // its audio ports can't serve a stereo slot
    configure, // it instantiated but could not be set up
};

// Status codes reported with a failure (the values hosts of audio units use for the same cases).
inline constexpr int kEffectStatusFormatNotSupported = -10868;
inline constexpr int kEffectStatusFailedInitialization = -10875;
inline constexpr int kEffectStatusNotFound = -10863;

struct EffectLoadResult {
    std::unique_ptr<EffectUnit> unit;
    EffectLoadFailure failure = EffectLoadFailure::none;
    int status = 0;
    QString detail; // human-readable reason, for failures
};

// The installed effects and how to instantiate them. `instantiate` may run on any thread.
class EffectHost {
public:
    virtual ~EffectHost() = default;
    virtual std::vector<EffectInfo> installedEffects() = 0;
    virtual EffectLoadResult instantiate(const EffectDescription& description, double sampleRate,
                                         std::uint32_t maxFrames) = 0;
};

// False when a saved full state carries a file path that could lead outside the plug-in's own
// state folder (an absolute path, a file: IRI, a ".." step). State from outside the app is
// checked with this before it is restored.
bool lv2StateIsConfined(const QByteArray& turtle);

// The process-wide LV2 host.
EffectHost& lv2Host();

} // namespace sorv
