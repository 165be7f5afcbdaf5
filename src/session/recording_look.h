#pragma once

// The recording screen's look: zen mode, paint mode and the row it records on, the picked take
// colour, playback loudness normalisation, and the vibe it last set. The screen's views and the
// settings sheet bind to these values here, where they live; the session reads them when it cuts a
// layer and follows the loudness switch and the picked colour into the engine and the sketch.
//
// Threads: main thread only.

#include "look/rgba.h"
#include "look/sorv_vibe.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QSettings;

namespace sorv {

class SorvTweaks;

class RecordingLook : public QObject {
    Q_OBJECT
    // Zen mode: the minimal bottom bar (stored, on by default) or the full one.
    Q_PROPERTY(bool minimalUI READ minimalUI WRITE setMinimalUI NOTIFY minimalUIChanged)
    // Paint mode lasts for the visit: every screen starts with it off.
    Q_PROPERTY(bool paintModeEnabled READ paintModeEnabled WRITE setPaintModeEnabled NOTIFY paintModeChanged)
    Q_PROPERTY(bool normalizeEnabled READ normalizeEnabled WRITE setNormalizeEnabled NOTIFY normalizeEnabledChanged)

public:
    // `defaults` keeps "sorv.lastVibe", "sorv.normalizePlayback" and "sorv.minimalUI" (none stores
    // nothing); `applyPickedColor` gives the picked colour to the palette's accents (empty: nothing).
    RecordingLook(SorvTweaks& tweaks, QSettings* defaults, std::function<void(std::optional<Rgba>)> applyPickedColor,
                  QObject* parent = nullptr);

    bool minimalUI() const { return minimalUI_; }
    void setMinimalUI(bool on);

    bool paintModeEnabled() const { return paintModeEnabled_; }
    // The settings' toggle: the row picked for paint mode stays.
    void setPaintModeEnabled(bool enabled) { setPaintMode(enabled, paintRecordY_); }
    void setPaintMode(bool enabled, std::optional<double> recordY);
    std::optional<double> paintRecordY() const { return paintRecordY_; }

    std::optional<Rgba> pickedColor() const { return pickedColor_; }
    // The sketch's own colour when the screen appears: shown, not written.
    void restorePickedColor(std::optional<Rgba> color);
    // The user picked a colour: shown, and announced for the sketch to keep.
    void pickColor(std::optional<Rgba> color);

    bool normalizeEnabled() const { return normalizeEnabled_; }
    void setNormalizeEnabled(bool on);

    // The app-wide look settings the screen changes (the vibe) and reads (experimental mode).
    SorvTweaks& tweaks() const { return tweaks_; }
    SorvVibe vibe() const;
    // The settings sheet's and the vibe moon's binding: sets the vibe and stores it as the last.
    void setVibe(SorvVibe vibe);
    QString lastVibeRaw() const { return lastVibeRaw_; }

signals:
    void minimalUIChanged();
    void paintModeChanged();
    void pickedColorChanged();
    void normalizeEnabledChanged();
    // A colour the user picked (not one restored from the sketch).
    void colorPicked(std::optional<sorv::Rgba> color);

private:
    void writeDefault(const char* key, const QVariant& value);

    SorvTweaks& tweaks_;
    QSettings* defaults_;
    std::function<void(std::optional<Rgba>)> applyPickedColor_;

    bool minimalUI_ = true;
    bool paintModeEnabled_ = false;
    std::optional<double> paintRecordY_;
    std::optional<Rgba> pickedColor_;
    bool normalizeEnabled_ = true;
    QString lastVibeRaw_;
};

} // namespace sorv
