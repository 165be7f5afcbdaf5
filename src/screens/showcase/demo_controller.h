#pragma once

// The demo screen's state: a generated sketch painted with a cursor that sweeps across it by
// itself and drives the cursor wake with the app's tuning values, the rename sheet's state and
// the Tweaks tab's sweep length and reset. It stores nothing; only the tweaks it is given
// change for the rest of the run. The canvas reads it as its source and calls sweepTick on every
// frame. Main thread only.

#include "canvas/painters/brush_waveform_source.h"
#include "canvas/sim/wake_field.h"
#include "kit/haptics/haptics.h"
#include "look/palette.h"
#include "look/sorv_tweaks.h"
#include "store/model/sorv_recording.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

namespace sorv {

class DemoController : public QObject, public BrushWaveformSource {
    Q_OBJECT
    Q_INTERFACES(sorv::BrushWaveformSource)
    Q_PROPERTY(sorv::SorvTweaks* tweaks READ tweaks WRITE setTweaks NOTIFY tweaksChanged)
    Q_PROPERTY(sorv::Haptics* haptics READ haptics WRITE setHaptics NOTIFY hapticsChanged)
    Q_PROPERTY(QVariant recording READ recordingValue NOTIFY recordingChanged)
    Q_PROPERTY(QString name READ name NOTIFY recordingChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY recordingChanged)
    Q_PROPERTY(QColor displayColor READ displayColor NOTIFY displayColorChanged)
    Q_PROPERTY(double playheadFrac READ playheadFrac NOTIFY playheadFracChanged)
    Q_PROPERTY(QString displayCurrentTimeStr READ displayCurrentTimeStr NOTIFY displayCurrentTimeStrChanged)
    Q_PROPERTY(double tweakSweepDurationSec READ tweakSweepDurationSec WRITE setTweakSweepDurationSec NOTIFY
                   tweakSweepDurationSecChanged)
    Q_PROPERTY(bool isRenaming READ isRenaming WRITE setRenaming NOTIFY isRenamingChanged)
    Q_PROPERTY(QString editedName READ editedName WRITE setEditedName NOTIFY editedNameChanged)
    // [{label, value}] for the vibe picker: value is the vibe's index.
    Q_PROPERTY(QVariantList visibleVibes READ visibleVibeOptions NOTIFY visibleVibesChanged)
    // [{title, rows: [{index, label, key, min, max}]}]: the Tweaks tab's slider sections; a row
    // without a key is the sweep duration.
    Q_PROPERTY(QVariantList tweakSections READ tweakSections CONSTANT)
    // [{title, entries: [{term, description}]}]: the Design tab's glossary.
    Q_PROPERTY(QVariantList glossary READ glossary CONSTANT)

public:
    static constexpr int kWakeBuckets = 240;
    static constexpr float kWakeVariance = 0.18f;
    static constexpr double kDefaultSweepSec = 6.0;

    using Clock = std::function<double()>; // seconds since the reference date, as the canvas counts

    explicit DemoController(QObject* parent = nullptr);
    DemoController(Clock clock, QObject* parent = nullptr);

    SorvTweaks* tweaks() const { return tweaks_; }
    void setTweaks(SorvTweaks* tweaks);
    Haptics* haptics() const { return haptics_; }
    void setHaptics(Haptics* haptics);

    const SorvRecording& recording() const { return recording_; }
    QVariant recordingValue() const { return QVariant::fromValue(recording_); }
    QString name() const { return recording_.name; }
    QString durationText() const { return recording_.durationText(); }
    QColor displayColor() const;
    double playheadFrac() const { return playheadFrac_; }
    QString displayCurrentTimeStr() const { return timeText_; }
    double tweakSweepDurationSec() const { return sweepSec_; }
    void setTweakSweepDurationSec(double seconds);
    double sweepStartedAt() const { return sweepStartedAt_; }
    const sim::WakeField& wakeField() const { return wake_; }

    bool isRenaming() const { return renaming_; }
    void setRenaming(bool on);
    QString editedName() const { return editedName_; }
    void setEditedName(const QString& name);

    QVariantList visibleVibeOptions() const;
    QVariantList tweakSections() const;
    QVariantList glossary() const;
    // The value text of slider `index` (in tweakSections) for a value.
    Q_INVOKABLE QString tweakValueText(int index, double value) const;

    // The canvas's frame: the tuning into the wake, the sweep on, the wake stepped, the readout.
    Q_INVOKABLE void sweepTick(double now);
    Q_INVOKABLE void restartSweep();
    Q_INVOKABLE void beginRename();
    // The edited name, trimmed (an empty one included), becomes the sketch's.
    Q_INVOKABLE void commitRename();
    Q_INVOKABLE void cancelRename();
    // The haptic, the seven wake values to their defaults and the sweep back to 6 s; the vibe and
    // the experimental switch stay.
    Q_INVOKABLE void resetTweaks();

    const BrushWaveformState& brushWaveformState() const override;

signals:
    void tweaksChanged();
    void hapticsChanged();
    void recordingChanged();
    void displayColorChanged();
    void playheadFracChanged();
    void displayCurrentTimeStrChanged();
    void tweakSweepDurationSecChanged();
    void isRenamingChanged();
    void editedNameChanged();
    void visibleVibesChanged();

private:
    // The palette of the tweaks' vibe (sorv's without tweaks).
    const Palette& palette() const;
    void setPlayheadFrac(double frac);
    void setTimeText(const QString& text);

    Clock clock_;
    QPointer<SorvTweaks> tweaks_;
    QPointer<Haptics> haptics_;
    SorvRecording recording_;
    double playheadFrac_ = 0.0;
    sim::WakeField wake_;
    double sweepStartedAt_;
    bool renaming_ = false;
    QString editedName_;
    QString timeText_ = QStringLiteral("0:00");
    double sweepSec_ = kDefaultSweepSec;
    mutable BrushWaveformState state_;
};

} // namespace sorv
