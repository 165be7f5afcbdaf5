/*
 * Loads the stored look settings through the ordinary setters and pushes later changes to
 * listeners. Every setter ends in assign, which stores and notifies only on a difference. Vibe,
 * experimental mode and triangle stride are also written to the user settings first, even when
 * unchanged; the wake values live in memory only.
 */
#include "look/sorv_tweaks.h"

#include "platform/base/settings.h"

#include <algorithm>

namespace sorv {

namespace {

// The field is set before the signal goes out, so a slot reading the getter gets the new value.
// Floats are compared exactly, so the smallest difference notifies.
template <class T, class Signal>
void assign(SorvTweaks* self, T& field, T value, Signal changed)
{
    if (field == value)
        return;
    field = value;
    emit(self->*changed)();
}

} // namespace

SorvTweaks::SorvTweaks(QObject* parent) : QObject(parent)
{
    auto settings = Settings::user();
    const QVariant storedVibe = settings->value(kVibeKey);
    if (storedVibe.isValid()) {
        const std::string raw = storedVibe.toString().toStdString();
        std::optional<SorvVibe> v = sorvVibeFromRawValue(raw);
        // An old "brick" becomes waterfall, and setVibe then rewrites the key as "waterfall". Any
        // other unknown string leaves both the key and the default vibe alone.
        if (!v && raw == "brick")
            v = SorvVibe::waterfall;
        if (v)
            setVibe(*v);
    }
    setExperimentalMode(settings->value(kExperimentalModeKey, false).toBool());
    // A missing key keeps the default stride. A stored 20 loads as 8, and 0 or text that is no
    // number loads as 1.
    if (settings->contains(kTriangleStrideKey))
        setTriangleStride(std::clamp(settings->value(kTriangleStrideKey).toInt(), 1, 8));
}

void SorvTweaks::setSpringK(float v)
{
    assign(this, springK_, v, &SorvTweaks::springKChanged);
}
void SorvTweaks::setAttachedSpringK(float v)
{
    assign(this, attachedSpringK_, v, &SorvTweaks::attachedSpringKChanged);
}
void SorvTweaks::setSpringDamping(float v)
{
    assign(this, springDamping_, v, &SorvTweaks::springDampingChanged);
}
void SorvTweaks::setAttachRadius(float v)
{
    assign(this, attachRadius_, v, &SorvTweaks::attachRadiusChanged);
}
void SorvTweaks::setMaxStretchCols(float v)
{
    assign(this, maxStretchCols_, v, &SorvTweaks::maxStretchColsChanged);
}
void SorvTweaks::setEnergyDecayPerFrame(float v)
{
    assign(this, energyDecayPerFrame_, v, &SorvTweaks::energyDecayPerFrameChanged);
}
void SorvTweaks::setEnergyFromVelocity(float v)
{
    assign(this, energyFromVelocity_, v, &SorvTweaks::energyFromVelocityChanged);
}

void SorvTweaks::setVibe(SorvVibe v)
{
    Settings::user()->setValue(kVibeKey, QString::fromUtf8(rawValue(v).data(), qsizetype(rawValue(v).size())));
    assign(this, vibe_, v, &SorvTweaks::vibeChanged);
}

void SorvTweaks::setExperimentalMode(bool on)
{
    Settings::user()->setValue(kExperimentalModeKey, on);
    assign(this, experimentalMode_, on, &SorvTweaks::experimentalModeChanged);
}

void SorvTweaks::setTriangleStride(int stride)
{
    Settings::user()->setValue(kTriangleStrideKey, stride);
    assign(this, triangleStride_, stride, &SorvTweaks::triangleStrideChanged);
}

void SorvTweaks::resetWake()
{
    // These numbers repeat the field initialisers in the header; change both together.
    setSpringK(64.0f);
    setAttachedSpringK(200.0f);
    setSpringDamping(4.0f);
    setAttachRadius(1.0f);
    setMaxStretchCols(10.0f);
    setEnergyDecayPerFrame(0.961f);
    setEnergyFromVelocity(0.15f);
}

} // namespace sorv
