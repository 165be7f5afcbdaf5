/*
 * Drives a showcase screen around one made-up recording: a playhead that sweeps over it in a loop,
 * a rename field, and lists of vibes, sliders and glossary entries for the view. Each sweepTick
 * moves the playhead, feeds it to the wake simulation and updates the time text;
 * brushWaveformState then gathers recording, playhead and wake for drawing. Tweaks and haptics are
 * optional, and the code tests for them before use. The setters emit only on a real change.
 */
#include "screens/showcase/demo_controller.h"

#include "kit/haptics/haptics.h"
#include "look/palette.h"
#include "look/sorv_tweaks.h"
#include "platform/base/clock_text.h"
#include "screens/showcase/demo_sketch.h"
#include "screens/showcase/showcase_texts.h"

namespace sorv {

DemoController::DemoController(QObject* parent) : DemoController([] { return Date::now().seconds; }, parent)
{}

// The recording, the wake and the sweep start all read clock_, so clock_ must be declared before
// them in the class.
DemoController::DemoController(Clock clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), recording_(makeDemoRecording(QUuid::createUuid(), Date{clock_()})),
      wake_(kWakeBuckets, kWakeVariance, clock_()), sweepStartedAt_(clock_())
{}

void DemoController::setTweaks(SorvTweaks* tweaks)
{
    if (tweaks_ == tweaks)
        return;
    // Without this, the former tweaks object would go on raising signals here for values that are
    // no longer read from it.
    if (tweaks_)
        disconnect(tweaks_, nullptr, this, nullptr);
    tweaks_ = tweaks;
    if (tweaks_) {
        // The current vibe is an argument to visibleVibes as well as the source of the palette, so
        // one change raises two signals.
        connect(tweaks_, &SorvTweaks::vibeChanged, this, &DemoController::visibleVibesChanged);
        connect(tweaks_, &SorvTweaks::vibeChanged, this, &DemoController::displayColorChanged);
        connect(tweaks_, &SorvTweaks::experimentalModeChanged, this, &DemoController::visibleVibesChanged);
    }
    emit tweaksChanged();
    emit visibleVibesChanged();
}

void DemoController::setHaptics(Haptics* haptics)
{
    if (haptics_ == haptics)
        return;
    haptics_ = haptics;
    emit hapticsChanged();
}

const Palette& DemoController::palette() const
{
    return Palette::of(tweaks_ ? tweaks_->vibe() : SorvVibe::sorv);
}

QColor DemoController::displayColor() const
{
    return toQColor(recording_.displayColor(palette().waveformPalette));
}

void DemoController::setTweakSweepDurationSec(double seconds)
{
    if (sweepSec_ == seconds)
        return;
    sweepSec_ = seconds;
    emit tweakSweepDurationSecChanged();
}

void DemoController::setRenaming(bool on)
{
    if (renaming_ == on)
        return;
    renaming_ = on;
    emit isRenamingChanged();
}

void DemoController::setEditedName(const QString& name)
{
    if (editedName_ == name)
        return;
    editedName_ = name;
    emit editedNameChanged();
}

QVariantList DemoController::visibleVibeOptions() const
{
    QVariantList options;
    if (!tweaks_)
        return options;
    // The current vibe is passed along with the mode, as the resulting list may depend on both.
    for (SorvVibe vibe : visibleVibes(tweaks_->experimentalMode(), tweaks_->vibe()))
        options.append(QVariantMap{{"label", vibeSegmentText(vibe)}, {"value", vibeIndexOf(vibe)}});
    return options;
}

QVariantList DemoController::tweakSections() const
{
    QVariantList sections;
    QVariantList rows;
    QString title;
    const auto& sliders = tweakSliders();
    for (std::size_t i = 0; i < sliders.size(); ++i) {
        const TweakSlider& s = sliders[i];
        // A section closes when the title changes, so sliders of one section must be adjacent in
        // the list; otherwise the title would appear twice. The check for rows keeps an empty
        // group from being added before the first slider.
        if (s.section != title && !rows.isEmpty()) {
            sections.append(QVariantMap{{"title", title}, {"rows", rows}});
            rows.clear();
        }
        title = s.section;
        // The index counts through the whole slider list, not within the section, because
        // tweakValueText looks the slider up by it.
        rows.append(QVariantMap{{"index", int(i)}, {"label", s.label}, {"key", s.key}, {"min", s.min}, {"max", s.max}});
    }
    // No title change follows the last section, so it is added here.
    if (!rows.isEmpty())
        sections.append(QVariantMap{{"title", title}, {"rows", rows}});
    return sections;
}

QVariantList DemoController::glossary() const
{
    QVariantList groups;
    for (const GlossaryGroup& group : designGlossary()) {
        QVariantList entries;
        for (const GlossaryEntry& e : group.entries)
            entries.append(QVariantMap{{"term", e.term}, {"description", e.description}});
        groups.append(QVariantMap{{"title", group.title}, {"entries", entries}});
    }
    return groups;
}

QString DemoController::tweakValueText(int index, double value) const
{
    const auto& sliders = tweakSliders();
    // The negative test comes first, since the cast would turn -1 into a huge number.
    if (index < 0 || std::size_t(index) >= sliders.size())
        return {};
    // The qualifier is needed because the method hides the free function of the same name.
    return sorv::tweakValueText(sliders[std::size_t(index)].format, value);
}

void DemoController::setPlayheadFrac(double frac)
{
    if (playheadFrac_ == frac)
        return;
    playheadFrac_ = frac;
    emit playheadFracChanged();
}

void DemoController::setTimeText(const QString& text)
{
    if (timeText_ == text)
        return;
    timeText_ = text;
    emit displayCurrentTimeStrChanged();
}

void DemoController::sweepTick(double now)
{
    // The settings are copied on every tick, before the wake advances, so a moved slider takes
    // effect on the next frame. Without tweaks the wake keeps the values it has.
    if (tweaks_) {
        wake_.springK = tweaks_->springK();
        wake_.attachedSpringK = tweaks_->attachedSpringK();
        wake_.springDamping = tweaks_->springDamping();
        wake_.attachRadius = tweaks_->attachRadius();
        wake_.maxStretchCols = tweaks_->maxStretchCols();
        wake_.energyDecayPerFrame = tweaks_->energyDecayPerFrame();
        wake_.energyFromVelocity = tweaks_->energyFromVelocity();
    }
    // `now` must come from the same time base as clock_, because restartSweep sets the start from
    // the clock.
    const double elapsed = now - sweepStartedAt_;
    // With a sweep of 8 s, 2 s elapsed puts the playhead at 0.25 and exactly 8 s at 1.0. At 8.1 s
    // it returns to 0 and the new sweep counts from `now`, dropping the extra 0.1 s.
    if (sweepSec_ < elapsed) {
        sweepStartedAt_ = now;
        setPlayheadFrac(0.0);
    } else {
        setPlayheadFrac(elapsed / sweepSec_);
    }
    // The wake is ticked after the playhead has moved, so it follows this frame's position and not
    // the previous one.
    wake_.tick(playheadFrac_, false, nullptr, now);
    setTimeText(minutesSecondsText(playheadFrac_ * recording_.duration()));
}

void DemoController::restartSweep()
{
    sweepStartedAt_ = clock_();
    setPlayheadFrac(0.0);
}

void DemoController::beginRename()
{
    // Editing works on a separate text, so the recording keeps its name until commitRename.
    setEditedName(recording_.name);
    setRenaming(true);
}

void DemoController::commitRename()
{
    const QString name = editedName_.trimmed();
    if (recording_.name != name) {
        recording_.name = name;
        emit recordingChanged();
    }
    setRenaming(false);
}

void DemoController::cancelRename()
{
    // The edited text is left as it is; beginRename overwrites it the next time.
    setRenaming(false);
}

void DemoController::resetTweaks()
{
    if (haptics_)
        haptics_->softImpact();
    if (tweaks_)
        tweaks_->resetWake();
    // The sweep duration is held here and not in the tweaks, so it needs its own reset.
    setTweakSweepDurationSec(kDefaultSweepSec);
}

const BrushWaveformState& DemoController::brushWaveformState() const
{
    // One member is refilled and returned by reference, so a later call changes what an earlier
    // caller still holds. The wake field is a pointer into this controller and must not be used
    // after it is gone.
    state_.layers = recording_.layerSnapshots;
    state_.totalSamples = recording_.lengthSamples;
    state_.playhead = playheadFrac_;
    state_.baseColor = recording_.displayColor(palette().waveformPalette);
    state_.foam = palette().foam;
    state_.style = WaveformStyle::watercolor;
    state_.windBias = 0.0;
    state_.wakeField = &wake_;
    state_.cameraFollows = true;
    state_.scrubMovementThreshold = 4.0;
    return state_;
}

} // namespace sorv
