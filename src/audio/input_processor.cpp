/*
 * Shapes live input by a pan and distance position, turning that position into per-channel gains
 * and filter coefficients once per block. Setters publish targets through relaxed atomics and emit
 * on change; processStereo and processMono call prepareBlock to ease towards those targets, then
 * run to filter the samples. The eased position and filter states carry over between calls, so
 * consecutive blocks must be processed in order. Muted blocks skip both steps, so easing pauses
 * until processing resumes.
 */
#include "audio/input_processor.h"

#include <algorithm>
#include <cmath>

namespace sorv {

InputProcessor::InputProcessor(QObject* parent) : QObject(parent)
{}

namespace {
// The store comes before the signal so that slots reading the property see the new value; an equal
// value emits nothing, which ends binding loops.
template <typename T, typename Signal>
void storeIfChanged(std::atomic<T>& field, T value, InputProcessor* self, Signal signal)
{
    if (field.load(std::memory_order_relaxed) == value)
        return;
    field.store(value, std::memory_order_relaxed);
    emit(self->*signal)();
}
} // namespace

void InputProcessor::setInputRouting(InputRouting routing)
{
    storeIfChanged(routing_, routing, this, &InputProcessor::inputRoutingChanged);
}
void InputProcessor::setGain(float gain)
{
    storeIfChanged(gain_, gain, this, &InputProcessor::gainChanged);
}
void InputProcessor::setPan(float pan)
{
    storeIfChanged(pan_, pan, this, &InputProcessor::panChanged);
}
void InputProcessor::setDistance(float distance)
{
    storeIfChanged(distance_, distance, this, &InputProcessor::distanceChanged);
}
void InputProcessor::setMuted(bool muted)
{
    storeIfChanged(muted_, muted, this, &InputProcessor::mutedChanged);
}
void InputProcessor::setDeadzone(float deadzone)
{
    storeIfChanged(deadzone_, deadzone, this, &InputProcessor::deadzoneChanged);
}

float InputProcessor::applyDeadzone(float v, float dz) noexcept
{
    // Capping the width at 0.99 keeps the divisor below above zero. With dz = 0.1, v = 0.55 gives
    // 0.45 / 0.9 = 0.5.
    const float width = dz >= 0.99f ? 0.99f : (dz < 0.0f ? 0.0f : dz);
    const float a = std::fabs(v);
    if (a <= width)
        return 0.0f;
    const float r = std::min((a - width) / (1.0f - width), 1.0f);
    return v >= 0.0f ? r : -r;
}

InputProcessor::BlockParams InputProcessor::prepareBlock() noexcept
{
    // Easing is per call, not per second: a step from 0 to 1 reaches 0.18, then 0.3276, so block
    // length sets the glide time.
    panSmoothed_ += (pan() - panSmoothed_) * paramEase;
    distSmoothed_ += (distance() - distSmoothed_) * paramEase;
    const float dz = deadzone();
    const float x = applyDeadzone(panSmoothed_, dz);
    const float y = applyDeadzone(distSmoothed_, dz);

    float gL = 1.0f, gR = 1.0f;
    // Panning only attenuates the opposite side: x = 0.5 gives gL = 0.5 and leaves gR at 1.
    if (x >= 1.0f) {
        gL = 0.0f;
        gR = 1.0f;
    } else if (x >= 0.0f) {
        gL = 1.0f - x;
    } else if (x >= -1.0f) {
        gR = 1.0f + x;
    } else {
        gR = 0.0f;
    }

    const float yc = std::clamp(y, -1.0f, 1.0f);
    const float depth = y > 0.0f ? topAttenuationDepth : bottomAttenuationDepth;
    const float a = std::max(0.0f, 1.0f - depth * std::fabs(yc));

    // A coefficient of 1 passes the signal unfiltered. Going back lowers it linearly: y = -0.5
    // gives 0.53 and y = -1 gives 0.06.
    float c = 1.0f;
    if (y < -1.0f)
        c = lpCoeffBack;
    else if (y < 0.0f)
        c = 1.0f + (1.0f - lpCoeffBack) * y;

    const float h = 1.0f - (1.0f - headShadowLPAtEdge) * std::fabs(x);
    const float cL = x > 0.0f ? std::min(h, c) : c;
    const float cR = x < 0.0f ? std::min(h, c) : c;

    float k = 0.0f;
    if (y >= 1.0f)
        k = 0.18f;
    else if (y >= 0.0f)
        k = 0.18f * y;

    const float r = std::min(1.0f, std::sqrt(x * x + y * y));
    const float e = 1.0f - edgeAttenuationDepth * r;
    const float g = gain();
    return {g * gL * a * e, g * gR * a * e, cL, cR, k};
}

void InputProcessor::run(const float* inL, const float* inR, float* outL, float* outR, std::uint32_t n,
                         const BlockParams& p) noexcept
{
    float lpL = lpStateL_, lpR = lpStateR_, fL = hpFollowerL_, fR = hpFollowerR_;
    for (std::uint32_t i = 0; i < n; ++i) {
        const float sL = p.GL * inL[i];
        const float sR = p.GR * inR[i];
        lpL = (1.0f - p.cL) * lpL + p.cL * sL;
        lpR = (1.0f - p.cR) * lpR + p.cR * sR;
        // Subtracting a slow follower gives a high-pass. When k is 0 the follower decays by 0.5%
        // per sample instead of being cleared, which avoids a step in the output.
        if (p.k > 0.0f) {
            fL = (1.0f - p.k) * fL + p.k * lpL;
            fR = (1.0f - p.k) * fR + p.k * lpR;
        } else {
            fL = fL - 0.005f * fL;
            fR = fR - 0.005f * fR;
        }
        outL[i] = lpL - fL;
        outR[i] = lpR - fR;
    }
    lpStateL_ = lpL;
    lpStateR_ = lpR;
    hpFollowerL_ = fL;
    hpFollowerR_ = fR;
}

void InputProcessor::processStereo(const float* inL, const float* inR, float* outL, float* outR,
                                   std::uint32_t n) noexcept
{
    if (muted()) {
        std::fill_n(outL, n, 0.0f);
        std::fill_n(outR, n, 0.0f);
        lpStateL_ = lpStateR_ = 0.0f;
        return;
    }
    run(inL, inR, outL, outR, n, prepareBlock());
}

void InputProcessor::processMono(const float* in, float* outL, float* outR, std::uint32_t n) noexcept
{
    if (muted()) {
        std::fill_n(outL, n, 0.0f);
        std::fill_n(outR, n, 0.0f);
        lpStateL_ = lpStateR_ = hpFollowerL_ = hpFollowerR_ = 0.0f;
        return;
    }
    run(in, in, outL, outR, n, prepareBlock());
}

} // namespace sorv
