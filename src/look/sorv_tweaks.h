#pragma once

// The app-wide look settings that outlive a screen: the vibe, experimental mode, the canvas's
// triangle density and the wake's seven tuning values.
// Main thread only.

#include "look/sorv_vibe.h"

#include <QObject>

namespace sorv {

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
    static constexpr const char* kVibeKey = "sorv.vibe";
    static constexpr const char* kExperimentalModeKey = "sorv.experimentalMode";
    static constexpr const char* kTriangleStrideKey = "sorv.triangleStride";

    // Loads the stored values (and writes back the normalised ones).
    explicit SorvTweaks(QObject* parent = nullptr);

    float springK() const { return m_springK; }
    float attachedSpringK() const { return m_attachedSpringK; }
    float springDamping() const { return m_springDamping; }
    float attachRadius() const { return m_attachRadius; }
    float maxStretchCols() const { return m_maxStretchCols; }
    float energyDecayPerFrame() const { return m_energyDecayPerFrame; }
    float energyFromVelocity() const { return m_energyFromVelocity; }
    SorvVibe vibe() const { return m_vibe; }
    bool experimentalMode() const { return m_experimentalMode; }
    int triangleStride() const { return m_triangleStride; }

    void setSpringK(float v);
    void setAttachedSpringK(float v);
    void setSpringDamping(float v);
    void setAttachRadius(float v);
    void setMaxStretchCols(float v);
    void setEnergyDecayPerFrame(float v);
    void setEnergyFromVelocity(float v);
    // Every assignment writes "sorv.vibe"; only a change notifies.
    void setVibe(SorvVibe v);
    void setExperimentalMode(bool on);
    // Stored as given; only loading clamps to 1…8.
    void setTriangleStride(int stride);

    // The seven wake values back to their defaults; vibe, mode and stride stay.
    Q_INVOKABLE void resetWake();

signals:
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
    int vibeIndexValue() const { return int(m_vibe); }
    void setVibeIndexValue(int index) { setVibe(vibeAtIndex(index)); }

    float m_springK = 64.0f;
    float m_attachedSpringK = 200.0f;
    float m_springDamping = 4.0f;
    float m_attachRadius = 1.0f;
    float m_maxStretchCols = 10.0f;
    float m_energyDecayPerFrame = 0.961f;
    float m_energyFromVelocity = 0.15f;
    SorvVibe m_vibe = SorvVibe::calm;
    bool m_experimentalMode = false;
    int m_triangleStride = 3;
};

} // namespace sorv
