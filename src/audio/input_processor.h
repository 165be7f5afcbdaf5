#pragma once

// The spatial shaper of the live input (the XY joystick: X = pan, Y = distance). Runs once per
// render block, after the effect chain and before anything is recorded, monitored or analysed.
//
// Threads: the main thread writes gain, pan, distance, inputRouting and muted (each a single
// atomic word, read once per block); the render thread is the only writer of the eased
// coordinates and the filter states. Those render-side values are readable for inspection but
// announce nothing, since the render thread never emits.

#include "audio/input_routing.h"
#include "platform/realtime/realtime.h"

#include <QObject>

#include <atomic>
#include <cstdint>

namespace sorv {

class InputProcessor : public QObject {
    Q_OBJECT
    Q_PROPERTY(InputRouting inputRouting READ inputRouting WRITE setInputRouting NOTIFY inputRoutingChanged)
    Q_PROPERTY(float gain READ gain WRITE setGain NOTIFY gainChanged)
    Q_PROPERTY(float pan READ pan WRITE setPan NOTIFY panChanged)
    Q_PROPERTY(float distance READ distance WRITE setDistance NOTIFY distanceChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
    Q_PROPERTY(float deadzone READ deadzone WRITE setDeadzone NOTIFY deadzoneChanged)

public:
    static constexpr float topAttenuationDepth = 0.85f;
    static constexpr float bottomAttenuationDepth = 0.55f;
    static constexpr float lpCoeffBack = 0.06f;
    static constexpr float edgeAttenuationDepth = 0.75f;
    static constexpr float headShadowLPAtEdge = 0.4f;

    explicit InputProcessor(QObject* parent = nullptr);

    InputRouting inputRouting() const { return routing_.load(std::memory_order_relaxed); }
    void setInputRouting(InputRouting routing);
    float gain() const { return gain_.load(std::memory_order_relaxed); }
    void setGain(float gain);
    float pan() const { return pan_.load(std::memory_order_relaxed); }
    void setPan(float pan);
    float distance() const { return distance_.load(std::memory_order_relaxed); }
    void setDistance(float distance);
    bool muted() const { return muted_.load(std::memory_order_relaxed); }
    void setMuted(bool muted);
    float deadzone() const { return deadzone_.load(std::memory_order_relaxed); }
    void setDeadzone(float deadzone);

    // Render-side state (see the thread note above).
    float panSmoothed() const { return panSmoothed_; }
    float distSmoothed() const { return distSmoothed_; }
    float lpStateL() const { return lpStateL_; }
    float lpStateR() const { return lpStateR_; }
    float hpFollowerL() const { return hpFollowerL_; }
    float hpFollowerR() const { return hpFollowerR_; }
    // The share of the way to a new pan or distance the smoothed values move each block.
    static constexpr float paramEase = 0.18f;

    // The stereo pass: inL/inR → outL/outR, n ≤ 4096 frames. Render thread.
    SORV_RT void processStereo(const float* inL, const float* inR, float* outL, float* outR, std::uint32_t n) noexcept;
    // The mono pass: one input feeds both outputs. Render thread.
    SORV_RT void processMono(const float* in, float* outL, float* outR, std::uint32_t n) noexcept;

    // Dead-zone shaping of one coordinate: |v| ≤ dz maps to 0, the rest of each half-axis is
    // stretched so that ±1 still maps to ±1.
    SORV_RT static float applyDeadzone(float v, float dz) noexcept;

signals:
    void inputRoutingChanged();
    void gainChanged();
    void panChanged();
    void distanceChanged();
    void mutedChanged();
    void deadzoneChanged();

private:
    struct BlockParams {
        float GL, GR, cL, cR, k;
    };
    SORV_RT BlockParams prepareBlock() noexcept;
    SORV_RT void run(const float* inL, const float* inR, float* outL, float* outR, std::uint32_t n,
                     const BlockParams& p) noexcept;

    std::atomic<InputRouting> routing_{InputRouting::stereo12};
    std::atomic<float> gain_{1.0f};
    std::atomic<float> pan_{0.0f};
    std::atomic<float> distance_{0.0f};
    std::atomic<bool> muted_{false};
    std::atomic<float> deadzone_{0.1f};

    float panSmoothed_ = 0.0f;
    float distSmoothed_ = 0.0f;
    float lpStateL_ = 0.0f;
    float lpStateR_ = 0.0f;
    float hpFollowerL_ = 0.0f;
    float hpFollowerR_ = 0.0f;
};

} // namespace sorv
