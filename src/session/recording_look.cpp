/*
 * Holds the recording screen's look values, reads the stored ones once at construction and writes
 * them back when they change. Setters update the field first and then store or signal, so a
 * listener that reads back sees the new value. A picked colour takes the same path as a restored
 * one, plus one extra signal that tells the two apart.
 */
#include "session/recording_look.h"

#include "look/sorv_tweaks.h"

#include <QSettings>

namespace sorv {

namespace {

constexpr const char* kLastVibeKey = "sorv.lastVibe";
constexpr const char* kNormalizeKey = "sorv.normalizePlayback";
constexpr const char* kMinimalUIKey = "sorv.minimalUI";

} // namespace

RecordingLook::RecordingLook(SorvTweaks& tweaks, QSettings* defaults,
                             std::function<void(std::optional<Rgba>)> applyPickedColor, QObject* parent)
    : QObject(parent), tweaks_(tweaks), defaults_(defaults), applyPickedColor_(std::move(applyPickedColor))
{
    // Without a settings store, zen mode and normalisation keep their member initialisers, both
    // true.
    if (defaults_) {
        lastVibeRaw_ = defaults_->value(kLastVibeKey, QStringLiteral("calm")).toString();
        normalizeEnabled_ = defaults_->value(kNormalizeKey, true).toBool();
        minimalUI_ = defaults_->value(kMinimalUIKey, true).toBool();
    } else {
        lastVibeRaw_ = QStringLiteral("calm");
    }
}

void RecordingLook::setMinimalUI(bool on)
{
    if (on == minimalUI_)
        return;
    minimalUI_ = on;
    writeDefault(kMinimalUIKey, on);
    emit minimalUIChanged();
}

void RecordingLook::setPaintMode(bool enabled, std::optional<double> recordY)
{
    // The row is stored before the early return, so a new row is kept even when the mode stays the
    // same; in that case no signal is sent.
    paintRecordY_ = recordY;
    if (enabled == paintModeEnabled_)
        return;
    paintModeEnabled_ = enabled;
    emit paintModeChanged();
}

void RecordingLook::restorePickedColor(std::optional<Rgba> color)
{
    const bool changed = color != pickedColor_;
    pickedColor_ = color;
    // The palette gets the colour even when it equals the current one; only the signal depends on
    // a change.
    if (applyPickedColor_)
        applyPickedColor_(color);
    if (changed)
        emit pickedColorChanged();
}

void RecordingLook::pickColor(std::optional<Rgba> color)
{
    // The colour is already in place and applied when colorPicked goes out, so its listeners see
    // the final state.
    restorePickedColor(color);
    emit colorPicked(color);
}

void RecordingLook::setNormalizeEnabled(bool on)
{
    if (on == normalizeEnabled_)
        return;
    normalizeEnabled_ = on;
    writeDefault(kNormalizeKey, on);
    emit normalizeEnabledChanged();
}

SorvVibe RecordingLook::vibe() const
{
    return tweaks_.vibe();
}

void RecordingLook::setVibe(SorvVibe vibe)
{
    // There is no check for an unchanged vibe: setting the same one again still writes it as the
    // last used.
    tweaks_.setVibe(vibe);
    lastVibeRaw_ = QString::fromLatin1(rawValue(vibe).data(), qsizetype(rawValue(vibe).size()));
    writeDefault(kLastVibeKey, lastVibeRaw_);
}

void RecordingLook::writeDefault(const char* key, const QVariant& value)
{
    if (defaults_)
        defaults_->setValue(QString::fromLatin1(key), value);
}

} // namespace sorv
