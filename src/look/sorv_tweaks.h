/*
 * Holds the settings as observable properties, each with its own change signal, for QML bindings
 * and C++ listeners alike. Vibe, experimental mode and triangle stride are kept in the user
 * settings and read back on construction. The wake values are not stored, so each new object
 * starts them at the defaults below.
 */
#pragma once

// The app-wide look settings that outlive a screen: the vibe, experimental mode, the canvas's
// triangle density and the wake's seven tuning values.
// Main thread only.

#include "look/sorv_vibe.h"

#include <QObject>

namespace sorv {

// SorvTheme keeps a reference to this object and listens to vibeChanged, so it has to outlive the
// theme.
class SorvTweaks : public QObject {
    Q_OBJECT
    Q_PROPERTY(float springK READ springK WRITE setSpringK NOTIFY springKChanged)
    Q_PROPERTY(float attachedSpringK READ attachedSpringK WRITE setAttachedSpringK NOTIFY attachedSpringKChanged)
    Q_PROPERTY(float springDamping READ springDamping WRITE setSpringDamping NOTIFY springDampingChanged)
    Q_PROPERTY(float attachRadius READ attachRadius WRITE setAttachRadius NOTIFY attachRadiusChanged)
    Q_PROPERTY(float maxStretchCols READ maxStretchCols WRITE setMaxStretchCols NOTIFY maxStretchColsChanged)
    Q_PROPERTY(float energyDecayPerFrame READ energyDecayPerFrame WRITE setEnergyDecayPerFrame NOTIFY
                   energyDecayPerFrameChanged)
    Q_PROPERTY(
        float energyFromVelocity READ energyFromVelocity WRITE setEnergyFromVelocity NOTIFY energyFromVelocityChanged)
    Q_PROPERTY(int vibeIndex READ vibeIndexValue WRITE setVibeIndexValue NOTIFY vibeChanged)
    Q_PROPERTY(bool experimentalMode READ experimentalMode WRITE setExperimentalMode NOTIFY experimentalModeChanged)
    Q_PROPERTY(int triangleStride READ triangleStride WRITE setTriangleStride NOTIFY triangleStrideChanged)

public:
    // Keys in the user settings. Renaming one makes the constructor miss what was stored under the
    // old name.
    static constexpr const char* kVibeKey = "sorv.vibe";
    static constexpr const char* kExperimentalModeKey = "sorv.experimentalMode";
    static constexpr const char* kTriangleStrideKey = "sorv.triangleStride";

    // Loads the stored values (and writes back the normalised ones).
    explicit SorvTweaks(QObject* parent = nullptr);

    float springK() const { return springK_; }
    float attachedSpringK() const { return attachedSpringK_; }
    float springDamping() const { return springDamping_; }
    float attachRadius() const { return attachRadius_; }
    float maxStretchCols() const { return maxStretchCols_; }
    float energyDecayPerFrame() const { return energyDecayPerFrame_; }
    float energyFromVelocity() const { return energyFromVelocity_; }
    SorvVibe vibe() const { return vibe_; }
    bool experimentalMode() const { return experimentalMode_; }
    int triangleStride() const { return triangleStride_; }

    // The wake setters take any value as given, with no range check, and notify only when it
    // differs from the current one.
    void setSpringK(float v);
    void setAttachedSpringK(float v);
    void setSpringDamping(float v);
    void setAttachRadius(float v);
    void setMaxStretchCols(float v);
    void setEnergyDecayPerFrame(float v);
    void setEnergyFromVelocity(float v);
    // Every assignment writes "sorv.vibe"; only a change notifies.
    void setVibe(SorvVibe v);
    // Writes "sorv.experimentalMode" on every call; only a change notifies.
    void setExperimentalMode(bool on);
    // Stored as given; only loading clamps to 1…8.
    void setTriangleStride(int stride);

    // The seven wake values back to their defaults; vibe, mode and stride stay.
    Q_INVOKABLE void resetWake();

signals:
    // Each signal is sent after its field holds the new value, and carries no argument, so
    // listeners read the getter.
    void springKChanged();
    void attachedSpringKChanged();
    void springDampingChanged();
    void attachRadiusChanged();
    void maxStretchColsChanged();
    void energyDecayPerFrameChanged();
    void energyFromVelocityChanged();
    void vibeChanged();
    void experimentalModeChanged();
    void triangleStrideChanged();

private:
    // The enum's own number, which is also the position in kAllSorvVibes: calm is 0, sorv 2, wall
    // 6.
    int vibeIndexValue() const { return int(vibe_); }
    // An index outside 0…6 is not ignored: -1 or 7 selects sorv and stores it.
    void setVibeIndexValue(int index) { setVibe(vibeAtIndex(index)); }

    // The wake defaults, repeated in resetWake.
    float springK_ = 64.0f;
    float attachedSpringK_ = 200.0f;
    float springDamping_ = 4.0f;
    float attachRadius_ = 1.0f;
    float maxStretchCols_ = 10.0f;
    float energyDecayPerFrame_ = 0.961f;
    float energyFromVelocity_ = 0.15f;
    // Stays in force when no vibe is stored or the stored string is not recognised.
    SorvVibe vibe_ = SorvVibe::calm;
    bool experimentalMode_ = false;
    // Used while no stride is stored; lies within the 1…8 that loading allows.
    int triangleStride_ = 3;
};

} // namespace sorv
