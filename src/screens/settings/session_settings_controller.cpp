/*
 * Gathers state from the engine, the look and the tuning values into properties for one sheet, and
 * sends taps back to the object that owns each value. Each setter for those three drops the old
 * object's connections, stores the new one, connects its signals and then announces all dependent
 * properties. Actions mostly write to the source and leave the refresh to the forwarded signals.
 * Only the open help titles, the catalogue flag and the effects flag are stored here. The objects
 * handed in are held by QPointer, so one that is destroyed reads as null and the getters fall back
 * to defaults.
 */
#include "screens/settings/session_settings_controller.h"

#include "audio/sorv_audio_engine.h"
#include "kit/haptics/haptics.h"
#include "look/palette.h"
#include "look/sorv_tweaks.h"
#include "onboarding/qx_training_store.h"
#include "screens/settings/settings_catalog.h"

#include <algorithm>

namespace sorv {

namespace {

constexpr int kRoutingCount = int(kAllInputRoutings.size());

} // namespace

SessionSettingsController::SessionSettingsController(QObject* parent) : QObject(parent)
{}

SessionSettingsController::~SessionSettingsController() = default;

// ---- What the sheet is given ----

void SessionSettingsController::setEngine(SorvAudioEngine* engine)
{
    if (engine_ == engine)
        return;
    // On the first call these handles are still empty, and disconnecting an empty handle does
    // nothing.
    disconnect(engineMonitoring_);
    disconnect(engineRouting_);
    engine_ = engine;
    // The sound card shows the engine's own routing and monitoring, however they change (a MIDI
    // action, the audio settings).
    if (engine_) {
        engineMonitoring_ =
            connect(engine_, &SorvAudioEngine::isMonitoringChanged, this, &SessionSettingsController::monitorChanged);
        // Routing is signalled by the engine's processor, a separate object, so this link needs
        // its own handle and would survive a disconnect made on the engine alone.
        engineRouting_ = connect(&engine_->processor(), &InputProcessor::inputRoutingChanged, this,
                                 &SessionSettingsController::routingChanged);
    }
    // Announced also when the engine becomes null, so that the view returns to the defaults.
    emit engineChanged();
    emit routingChanged();
    emit monitorChanged();
}

void SessionSettingsController::setLook(RecordingLook* look)
{
    if (look_ == look)
        return;
    // Without this, a look that was replaced but still alive would go on triggering refreshes
    // here.
    for (const auto& c : lookConnections_)
        disconnect(c);
    lookConnections_.clear();
    look_ = look;
    // The screen's values show here as they are, however they change (a MIDI action, another
    // control), for as long as the sheet is shown.
    if (look_) {
        lookConnections_ = {
            connect(look_, &RecordingLook::minimalUIChanged, this, &SessionSettingsController::minimalUIChanged),
            connect(look_, &RecordingLook::paintModeChanged, this, &SessionSettingsController::paintModeChanged),
            connect(look_, &RecordingLook::pickedColorChanged, this, &SessionSettingsController::pickedColorChanged),
            connect(look_, &RecordingLook::normalizeEnabledChanged, this, &SessionSettingsController::normalizeChanged),
        };
    }
    emit lookChanged();
    emit minimalUIChanged();
    emit paintModeChanged();
    emit pickedColorChanged();
    emit normalizeChanged();
}

void SessionSettingsController::setTweaks(SorvTweaks* tweaks)
{
    if (tweaks_ == tweaks)
        return;
    for (auto* c : {&tweaksVibe_, &tweaksMode_, &tweaksStride_})
        disconnect(*c);
    tweaks_ = tweaks;
    if (tweaks_) {
        // One vibe change touches two properties: the index, and the tiles, which carry the
        // selected flag and may gain or lose the extra tile for a hidden vibe.
        tweaksVibe_ = connect(tweaks_, &SorvTweaks::vibeChanged, this, [this] {
            emit vibeChanged();
            emit vibeTilesChanged();
        });
        // The mode decides which vibes are visible but is not the current vibe, so only the tiles
        // are announced.
        tweaksMode_ = connect(tweaks_, &SorvTweaks::experimentalModeChanged, this, [this] { emit vibeTilesChanged(); });
        tweaksStride_ =
            connect(tweaks_, &SorvTweaks::triangleStrideChanged, this, [this] { emit triangleStrideChanged(); });
    }
    emit tweaksChanged();
    emit vibeChanged();
    emit vibeTilesChanged();
    emit triangleStrideChanged();
}

void SessionSettingsController::setTraining(QXTrainingStore* training)
{
    if (training_ == training)
        return;
    // The store is only written to, when a vibe is picked, so there are no signals to follow.
    training_ = training;
    emit trainingChanged();
}

void SessionSettingsController::setHaptics(Haptics* haptics)
{
    if (haptics_ == haptics)
        return;
    haptics_ = haptics;
    emit hapticsChanged();
}

void SessionSettingsController::setFxActive(bool active)
{
    if (fxActive_ == active)
        return;
    fxActive_ = active;
    emit fxActiveChanged();
}

// ---- The recording screen's look ----

QColor SessionSettingsController::pickedColorValue() const
{
    const std::optional<Rgba> picked = pickedColor();
    return picked ? toQColor(*picked) : QColor();
}

int SessionSettingsController::vibe() const
{
    // Without tuning values the sheet shows a fixed vibe as current, so there is still a selected
    // tile.
    return vibeIndexOf(tweaks_ ? tweaks_->vibe() : SorvVibe::sorv);
}

// ---- The sheet's own state ----

int SessionSettingsController::routing() const
{
    return engine_ ? int(engine_->processor().inputRouting()) : 0;
}

bool SessionSettingsController::monitor() const
{
    return engine_ && engine_->isMonitoring();
}

QString SessionSettingsController::helpText(const QString& title) const
{
    return settingsHelp(title).value_or(QString());
}

void SessionSettingsController::setShowDesignSystem(bool shown)
{
    if (showDesignSystem_ == shown)
        return;
    showDesignSystem_ = shown;
    emit showDesignSystemChanged();
}

// ---- Derived ----

QStringList SessionSettingsController::cardTitles() const
{
    QStringList titles;
    for (const SettingsCard& card : settingsCards())
        titles << QString::fromUtf8(card.title);
    return titles;
}

// Returns vibe indices, not positions. Without tuning values experimental mode counts as off. If
// the visible vibes were 0, 1 and 2 and the current one 7, the result would be 0, 1, 2, 7.
std::vector<int> SessionSettingsController::visibleVibes() const
{
    std::vector<int> list;
    for (SorvVibe v : visibleCases(tweaks_ && tweaks_->experimentalMode()))
        list.push_back(vibeIndexOf(v));
    // A hidden vibe that is current keeps a tile, after the others, until another is picked.
    if (std::find(list.begin(), list.end(), vibe()) == list.end())
        list.push_back(vibe());
    return list;
}

QVariantList SessionSettingsController::vibeTiles() const
{
    QVariantList tiles;
    for (int v : visibleVibes()) {
        const VibeTile& tile = vibeTile(vibeAtIndex(v));
        // The tile carries the vibe's own index, which is what pickVibe expects back. Its position
        // in the list would name another vibe whenever hidden ones are left out in between.
        tiles << QVariantMap{{"vibe", v},
                             {"glyph", QString::fromUtf8(tile.glyph)},
                             {"title", QString::fromUtf8(tile.title)},
                             {"selected", v == vibe()}};
    }
    return tiles;
}

QVariantList SessionSettingsController::densityOptions() const
{
    QVariantList options;
    for (const DensityChoice& c : kDensityChoices)
        options << QVariantMap{{"label", QString::fromUtf8(c.label)}, {"value", c.stride}};
    return options;
}

int SessionSettingsController::triangleStride() const
{
    return tweaks_ ? tweaks_->triangleStride() : 3;
}

QVariantList SessionSettingsController::swatches() const
{
    QVariantList colors;
    for (const Rgba& c : paintColors())
        colors << toQColor(c);
    return colors;
}

int SessionSettingsController::selectedSwatch() const
{
    if (!pickedColor())
        return -1;
    // Compared as the colour objects the view draws, so a colour read back from a sketch matches.
    const QColor picked = pickedColorValue();
    // The same list feeds swatches() and pickSwatch(), so the index means the same swatch in all
    // three. If two swatches had equal colours, the first would be reported.
    const auto& colors = paintColors();
    for (std::size_t i = 0; i < colors.size(); ++i)
        if (toQColor(colors[i]) == picked)
            return int(i);
    return -1;
}

QVariantList SessionSettingsController::routingTiles() const
{
    QVariantList tiles;
    for (InputRouting r : kAllInputRoutings)
        tiles << QVariantMap{{"routing", int(r)}, {"title", routingTileTitle(r)}};
    return tiles;
}

// ---- Actions ----

void SessionSettingsController::appear()
{
    // The controller outlives the views that show it: each showing starts with every help text
    // closed and without the catalogue.
    if (!openInfo_.isEmpty()) {
        openInfo_.clear();
        emit openInfoChanged();
    }
    // Goes through the setter, which emits only if the catalogue was actually open.
    setShowDesignSystem(false);
}

void SessionSettingsController::toggleInfo(const QString& title)
{
    softImpact();
    // removeOne reports whether the title was there, so one call both tests and closes. A title is
    // appended only when absent, which keeps it in the list at most once and makes a single
    // removal enough.
    if (!openInfo_.removeOne(title))
        openInfo_.append(title);
    emit openInfoChanged();
}

void SessionSettingsController::flipZen()
{
    // Without a look nothing changes, but the tap still gives its haptic.
    if (look_)
        look_->setMinimalUI(!look_->minimalUI());
    softImpact();
}

void SessionSettingsController::flipPaint()
{
    if (look_)
        look_->setPaintModeEnabled(!look_->paintModeEnabled());
    softImpact();
}

void SessionSettingsController::flipMonitor()
{
    softImpact();
    if (engine_)
        engine_->setIsMonitoring(!engine_->isMonitoring());
}

void SessionSettingsController::setTriangleStride(int stride)
{
    // Nothing is emitted here. The view is refreshed by the change signal forwarded in setTweaks.
    if (tweaks_)
        tweaks_->setTriangleStride(stride);
}

void SessionSettingsController::pickVibe(int index)
{
    // The range covers all vibes and not just the visible ones, because the extra tile of a hidden
    // current vibe can be tapped too.
    if (index < 0 || index >= int(kAllSorvVibes.size()))
        return;
    selection();
    const SorvVibe picked = vibeAtIndex(index);
    // The comparison has to come before the write, since vibe() may return the picked index
    // afterwards and the change would go unmarked. The look is the preferred target below; the
    // tuning values are written directly only when there is no look.
    if (index != vibe() && training_)
        training_->mark(QStringLiteral("change-vibe"));
    // Written also when it is already current: the screen stores it as its last vibe again.
    if (look_)
        look_->setVibe(picked);
    else if (tweaks_)
        tweaks_->setVibe(picked);
}

void SessionSettingsController::pickSwatch(int index)
{
    const auto& colors = paintColors();
    // A bad index is dropped before anything happens, haptic included.
    if (index < 0 || index >= int(colors.size()))
        return;
    if (look_) {
        look_->pickColor(colors[std::size_t(index)]);
        // Picking a colour also turns paint mode on, even if it had been switched off.
        look_->setPaintModeEnabled(true);
    }
    softImpact();
}

void SessionSettingsController::pickRouting(int routing)
{
    if (routing < 0 || routing >= kRoutingCount)
        return;
    selection();
    if (engine_) {
        // The tiles and routing() use the enum's integer value, while this uses the number as an
        // array position. The array must therefore stay in enum order, starting at 0.
        engine_->processor().setInputRouting(kAllInputRoutings[std::size_t(routing)]);
        // Saved after the write, so that the stored settings can include the new routing.
        engine_->saveSettings();
    }
}

// Takes the wanted state instead of flipping it, so choosing the same option twice leaves the
// value as it is.
void SessionSettingsController::pickNormalize(bool on)
{
    selection();
    if (look_)
        look_->setNormalizeEnabled(on);
}

// Only announces the wish, as do the next three actions; nothing is opened, closed or cleared
// here.
void SessionSettingsController::openFXChain()
{
    softImpact();
    emit openFXRequested();
}

void SessionSettingsController::openAudioSettings()
{
    softImpact();
    emit openAudioRequested();
}

void SessionSettingsController::openExport()
{
    softImpact();
    emit openExportRequested();
}

void SessionSettingsController::clearSketch()
{
    softImpact();
    emit clearRequested();
}

// Unlike the requests above, this stays within the sheet: it sets a flag that the next appear()
// resets.
void SessionSettingsController::openComponents()
{
    softImpact();
    setShowDesignSystem(true);
}

// The null check sits in these two helpers so that every action works without haptics.
void SessionSettingsController::softImpact()
{
    if (haptics_)
        haptics_->softImpact();
}

void SessionSettingsController::selection()
{
    if (haptics_)
        haptics_->selection();
}

} // namespace sorv
