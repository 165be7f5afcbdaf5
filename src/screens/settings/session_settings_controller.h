#pragma once

// The session settings sheet's state and actions, without its view: the help texts that are open,
// the recording screen's look it edits (zen mode, vibe, paint mode, picked colour, playback
// normalisation), the engine's routing and monitoring, the vibe tiles, the density choice, the
// paint swatches, and the four ways out (effect chain, audio settings, video export, clearing).
//
// The sheet owns almost nothing. The screen's look values are read from and written to the
// screen's RecordingLook, which stores what it keeps; every edit is written there before the
// haptic, and the sheet shows the look's values however they change. Without a look they read as
// off (normalisation on) and edits of them do nothing. The routing and monitoring are read from
// and written to the engine in the same way. The tuning values, the MIDI controller, the training
// store, the haptics and the engine are handed in; the recording screen owns the controller for
// its whole visit, and each view that shows it calls appear().
//
// Main thread only: the engine's routing and monitoring flags are written as single values that the
// render thread reads.

#include "audio/sorv_audio_engine.h"
#include "kit/haptics/haptics.h"
#include "look/rgba.h"
#include "look/sorv_tweaks.h"
#include "onboarding/qx_training_store.h"
#include "session/recording_look.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

namespace sorv {

class SessionSettingsController : public QObject {
    Q_OBJECT

    // ---- What the sheet is given ----
    Q_PROPERTY(sorv::SorvAudioEngine* engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(sorv::RecordingLook* look READ look WRITE setLook NOTIFY lookChanged)
    Q_PROPERTY(sorv::SorvTweaks* tweaks READ tweaks WRITE setTweaks NOTIFY tweaksChanged)
    Q_PROPERTY(sorv::QXTrainingStore* training READ training WRITE setTraining NOTIFY trainingChanged)
    Q_PROPERTY(sorv::Haptics* haptics READ haptics WRITE setHaptics NOTIFY hapticsChanged)
    Q_PROPERTY(bool fxActive READ fxActive WRITE setFxActive NOTIFY fxActiveChanged)

    // ---- The recording screen's look ----
    Q_PROPERTY(bool minimalUI READ minimalUI NOTIFY minimalUIChanged)
    Q_PROPERTY(bool paintMode READ paintMode NOTIFY paintModeChanged)
    // An invalid colour: no picked colour.
    Q_PROPERTY(QColor pickedColor READ pickedColorValue NOTIFY pickedColorChanged)
    Q_PROPERTY(bool normalize READ normalize NOTIFY normalizeChanged)
    // The vibe's index; read from the tuning values.
    Q_PROPERTY(int vibe READ vibe NOTIFY vibeChanged)

    // ---- The sheet's own state ----
    Q_PROPERTY(QStringList openInfo READ openInfo NOTIFY openInfoChanged)
    Q_PROPERTY(bool showDesignSystem READ showDesignSystem WRITE setShowDesignSystem NOTIFY showDesignSystemChanged)

    // ---- The engine's ----
    // InputRouting's index, the first without an engine.
    Q_PROPERTY(int routing READ routing NOTIFY routingChanged)
    Q_PROPERTY(bool monitor READ monitor NOTIFY monitorChanged)

    // ---- Derived ----
    Q_PROPERTY(QStringList cardTitles READ cardTitles CONSTANT)
    // {vibe, glyph, title, selected} per visible vibe.
    Q_PROPERTY(QVariantList vibeTiles READ vibeTiles NOTIFY vibeTilesChanged)
    // {label, value} per density choice, for the segmented control.
    Q_PROPERTY(QVariantList densityOptions READ densityOptions CONSTANT)
    Q_PROPERTY(int triangleStride READ triangleStride NOTIFY triangleStrideChanged)
    Q_PROPERTY(QVariantList swatches READ swatches CONSTANT)
    // −1 when no swatch holds the picked colour.
    Q_PROPERTY(int selectedSwatch READ selectedSwatch NOTIFY pickedColorChanged)
    // {routing, title} per routing tile.
    Q_PROPERTY(QVariantList routingTiles READ routingTiles CONSTANT)

public:
    explicit SessionSettingsController(QObject* parent = nullptr);
    ~SessionSettingsController() override;

    SorvAudioEngine* engine() const { return engine_; }
    void setEngine(SorvAudioEngine* engine);
    RecordingLook* look() const { return look_; }
    void setLook(RecordingLook* look);
    SorvTweaks* tweaks() const { return tweaks_; }
    void setTweaks(SorvTweaks* tweaks);
    QXTrainingStore* training() const { return training_; }
    void setTraining(QXTrainingStore* training);
    Haptics* haptics() const { return haptics_; }
    void setHaptics(Haptics* haptics);
    bool fxActive() const { return fxActive_; }
    void setFxActive(bool active);

    bool minimalUI() const { return look_ && look_->minimalUI(); }
    bool paintMode() const { return look_ && look_->paintModeEnabled(); }
    std::optional<Rgba> pickedColor() const { return look_ ? look_->pickedColor() : std::nullopt; }
    QColor pickedColorValue() const;
    bool normalize() const { return !look_ || look_->normalizeEnabled(); }
    int vibe() const;

    QStringList openInfo() const { return openInfo_; }
    Q_INVOKABLE bool isInfoOpen(const QString& title) const { return openInfo_.contains(title); }
    // The help text of a card, "" for the cards without one.
    Q_INVOKABLE QString helpText(const QString& title) const;
    bool showDesignSystem() const { return showDesignSystem_; }
    void setShowDesignSystem(bool shown);
    int routing() const;
    bool monitor() const;

    QStringList cardTitles() const;
    // The vibes that get a tile: the visible ones, plus the current vibe at the end when hidden.
    std::vector<int> visibleVibes() const;
    QVariantList vibeTiles() const;
    QVariantList densityOptions() const;
    int triangleStride() const;
    QVariantList swatches() const;
    int selectedSwatch() const;
    QVariantList routingTiles() const;

    // ---- Actions (a tap each) ----
    // The sheet was shown: every help text closes, and the catalogue too.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void toggleInfo(const QString& title);
    Q_INVOKABLE void flipZen();
    Q_INVOKABLE void flipPaint();
    Q_INVOKABLE void flipMonitor();
    // The segmented control gives its own haptic.
    Q_INVOKABLE void setTriangleStride(int stride);
    Q_INVOKABLE void pickVibe(int vibe);
    Q_INVOKABLE void pickSwatch(int index);
    Q_INVOKABLE void pickRouting(int routing);
    Q_INVOKABLE void pickNormalize(bool on);
    Q_INVOKABLE void openFXChain();
    Q_INVOKABLE void openAudioSettings();
    Q_INVOKABLE void openExport();
    Q_INVOKABLE void clearSketch();
    Q_INVOKABLE void openComponents();

signals:
    void engineChanged();
    void lookChanged();
    void tweaksChanged();
    void trainingChanged();
    void hapticsChanged();
    void fxActiveChanged();
    void minimalUIChanged();
    void paintModeChanged();
    void pickedColorChanged();
    void normalizeChanged();
    void vibeChanged();
    void openInfoChanged();
    void showDesignSystemChanged();
    void routingChanged();
    void monitorChanged();
    void vibeTilesChanged();
    void triangleStrideChanged();

    // The four ways out; the recording screen closes the settings and shows what was asked.
    void openFXRequested();
    void openAudioRequested();
    void openExportRequested();
    void clearRequested();

private:
    void softImpact();
    void selection();

    QPointer<SorvAudioEngine> engine_;
    QPointer<RecordingLook> look_;
    QPointer<SorvTweaks> tweaks_;
    QPointer<QXTrainingStore> training_;
    QPointer<Haptics> haptics_;
    QMetaObject::Connection tweaksVibe_, tweaksMode_, tweaksStride_;
    std::vector<QMetaObject::Connection> lookConnections_;
    QMetaObject::Connection engineMonitoring_, engineRouting_;
    bool fxActive_ = false;

    QStringList openInfo_;
    bool showDesignSystem_ = false;
};

} // namespace sorv
