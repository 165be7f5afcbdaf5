/*
 * Presents the MIDI controller to a view as a flat list with one row per action, plus a few
 * properties for the whole card. Values are not cached: getters and data() read the controller on
 * each call, and its signals are either forwarded or turned into dataChanged for the rows. Edits
 * go straight to the controller, and the view refreshes when its signals arrive. The controller
 * and the haptics are held weakly and may be null, so each use checks them first.
 */
#include "screens/settings/midi_settings_model.h"

#include "audio/midi/sorv_midi.h"
#include "kit/haptics/haptics.h"
#include "screens/settings/settings_catalog.h"

namespace sorv {

MIDISettingsModel::MIDISettingsModel(QObject* parent) : QAbstractListModel(parent)
{}

void MIDISettingsModel::setMidi(SorvMIDI* midi)
{
    if (midi_ == midi)
        return;
    // The old controller's links must go before the pointer changes, or its signals would keep
    // refreshing a card that shows another controller.
    for (const auto& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    midi_ = midi;
    if (midi_) {
        connections_ << connect(midi_, &SorvMIDI::enabledChanged, this, &MIDISettingsModel::enabledChanged)
                     << connect(midi_, &SorvMIDI::sourcesChanged, this, &MIDISettingsModel::sourcesChanged)
                     << connect(midi_, &SorvMIDI::activityChanged, this, &MIDISettingsModel::activityChanged)
                     << connect(midi_, &SorvMIDI::lastEventChanged, this, &MIDISettingsModel::lastEventChanged)
                     << connect(midi_, &SorvMIDI::learningChanged, this, &MIDISettingsModel::slotsChanged)
                     << connect(midi_, &SorvMIDI::mapChanged, this, &MIDISettingsModel::slotsChanged);
    }
    // Swapping the controller can change every value shown without the new one emitting anything,
    // so each property and the rows are announced by hand.
    emit midiChanged();
    emit enabledChanged();
    emit sourcesChanged();
    emit activityChanged();
    emit lastEventChanged();
    slotsChanged();
}

void MIDISettingsModel::setHaptics(Haptics* haptics)
{
    if (haptics_ == haptics)
        return;
    haptics_ = haptics;
    emit hapticsChanged();
}

bool MIDISettingsModel::enabled() const
{
    return midi_ && midi_->enabled();
}

QString MIDISettingsModel::sourcesText() const
{
    if (!midi_ || midi_->sources().isEmpty())
        return QStringLiteral("no sources");
    return midi_->sources().join(QString::fromUtf8(" \u00b7 "));
}

bool MIDISettingsModel::activity() const
{
    return midi_ && midi_->activity();
}

QString MIDISettingsModel::lastEvent() const
{
    return midi_ ? midi_->lastEvent() : QString::fromUtf8("\u2014");
}

QString MIDISettingsModel::hint() const
{
    return midiHint();
}

int MIDISettingsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(kAllMIDIActions.size());
}

QVariant MIDISettingsModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid, foreign and out-of-range indexes, which keeps the array access below within
    // bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SorvMIDIAction action = kAllMIDIActions[std::size_t(index.row())];
    const bool learning = midi_ && midi_->learning() == action;
    switch (role) {
    case ActionRole:
        return rawValue(action);
    case Qt::DisplayRole:
    case LabelRole:
        return label(action);
    case BindingRole: {
        // Stays empty without a controller or when the map has no entry for the action.
        std::optional<SorvMIDIBinding> binding;
        if (midi_) {
            const auto found = midi_->map().find(action);
            if (found != midi_->map().end())
                binding = found->second;
        }
        return learnSlotText(binding, learning);
    }
    case LearningRole:
        return learning;
    default:
        return {};
    }
}

QHash<int, QByteArray> MIDISettingsModel::roleNames() const
{
    return {{ActionRole, "action"}, {LabelRole, "label"}, {BindingRole, "binding"}, {LearningRole, "learning"}};
}

void MIDISettingsModel::flipEnabled()
{
    if (!midi_)
        return;
    midi_->setEnabled(!midi_->enabled());
    if (haptics_)
        haptics_->softImpact();
}

void MIDISettingsModel::toggleLearn(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // The haptic comes before the controller check, so a tap on a valid row is felt even without a
    // controller, unlike in flipEnabled.
    if (haptics_)
        haptics_->selection();
    if (!midi_)
        return;
    const SorvMIDIAction action = kAllMIDIActions[std::size_t(row)];
    // Tapping the armed slot sends an empty optional, which ends learning. Tapping another slot
    // replaces the armed action.
    midi_->setLearning(midi_->learning() == action ? std::nullopt : std::optional(action));
}

void MIDISettingsModel::resetMap()
{
    if (haptics_)
        haptics_->softImpact();
    if (midi_)
        midi_->resetMap();
}

// Serves both learning and map changes. All rows are refreshed because arming one slot can disarm
// another; the action and label roles are left out as they are fixed per row.
void MIDISettingsModel::slotsChanged()
{
    // The rows never move; only what they show does.
    emit dataChanged(index(0), index(rowCount() - 1), {BindingRole, LearningRole});
}

} // namespace sorv
