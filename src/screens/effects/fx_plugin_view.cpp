/*
 * Shows one slot's parameters as slider rows and opens the unit's own editor through the registry
 * that FXPluginWindows keeps per engine. params_ holds the descriptions and values_ the numbers on
 * show; publish() turns both into rows, so a change to either has to be followed by it. Slider
 * moves go out through setParameter to the chain and the window, while edits made in the window
 * come back through windowEdited and only update the rows.
 */
#include "screens/effects/fx_plugin_view.h"

#include "audio/sorv_audio_engine.h"
#include "screens/effects/fx_plugin_windows.h"

#include <QVariantMap>

#include <algorithm>

namespace sorv {

FXPluginView::FXPluginView(QObject* parent) : EffectsSheetBase(parent)
{}

FXPluginView::FXPluginView(SorvAudioEngine* engine, EffectsServices* services, int slot, QObject* parent)
    : EffectsSheetBase(parent)
{
    setSlot(slot);
    setEngine(engine);
    setServices(services);
}

// Clearing requested_ lets the next appear() open a window for the new slot. The title, the note
// and the window properties all depend on the slot, hence the extra signals.
void FXPluginView::setSlot(int slot)
{
    if (slot_ == slot)
        return;
    slot_ = slot;
    requested_ = false;
    emit slotChanged();
    emit paramsChanged();
    emit windowChanged();
}

// The signals go out even without a registry, because the title and the window properties also
// depend on ready().
void FXPluginView::attached()
{
    if (FXPluginWindows* w = windows()) {
        connect(w, &FXPluginWindows::openChanged, this, [this](int slot) {
            if (slot == slot_)
                emit windowChanged();
        });
        // A repeated attach must not connect this twice; Qt can tell, since the slot is a member
        // function.
        connect(w, &FXPluginWindows::edited, this, &FXPluginView::windowEdited, Qt::UniqueConnection);
    }
    emit paramsChanged();
    emit windowChanged();
}

// Creates the registry on first use, so even reading windowOpen may make it. Null until the view
// is ready and a window host exists, which every caller has to check.
FXPluginWindows* FXPluginView::windows() const
{
    if (!ready() || !services()->windowHost())
        return nullptr;
    return &FXPluginWindows::of(*engine(), *services()->windowHost());
}

QString FXPluginView::title() const
{
    const QString name = ready() ? chain().slotName(slot_) : QString();
    return name.isEmpty() ? QStringLiteral("PLUGIN") : name.toUpper();
}

// A value of 0.5 with the unit "dB" reads "0.50 dB"; without a unit it is just "0.50".
QString FXPluginView::valueText(float value, const std::optional<QString>& unitLabel)
{
    return QString::asprintf("%.2f", double(value)) + (unitLabel ? QStringLiteral(" ") + *unitLabel : QString());
}

float FXPluginView::shownValue(const InputFXChain::V2Param& param) const
{
    const auto found = values_.find(param.id);
    return found != values_.end() ? found->second : param.def;
}

void FXPluginView::publish()
{
    QVariantList rows;
    for (const InputFXChain::V2Param& p : params_) {
        const float value = shownValue(p);
        rows.append(QVariantMap{
            {QStringLiteral("id"), int(p.id)},
            {QStringLiteral("name"), p.name},
            // A unit may report its range upside down; the slider runs from the lower end.
            {QStringLiteral("from"), double(std::min(p.min, p.max))},
            {QStringLiteral("to"), double(std::max(p.min, p.max))},
            {QStringLiteral("value"), double(value)},
            {QStringLiteral("valueText"), valueText(value, p.unitLabel)},
        });
    }
    rows_.setRows(rows);
}

bool FXPluginView::windowAvailable() const
{
    const FXPluginWindows* w = windows();
    return w && w->canOpen(slot_);
}

// Empty while nothing is loaded, or while there is a slider or an editor to offer. Otherwise the
// text depends on whether the registry names a toolkit for an editor that can't be shown.
QString FXPluginView::emptyNote() const
{
    if (!ready() || !chain().isSlotLoaded(slot_) || !params_.empty() || windowAvailable())
        return {};
    const FXPluginWindows* w = windows();
    const QString toolkit = w ? w->editorNotShown(slot_) : QString();
    if (toolkit.isEmpty())
        return tr("No controls to show: this plug-in has none to set.");
    return tr("No controls to show: this plug-in has none Sorv can set, and its own editor is made with %1, "
              "which Sorv can't show.")
        .arg(toolkit);
}

bool FXPluginView::windowOpen() const
{
    const FXPluginWindows* w = windows();
    return w && w->isOpen(slot_);
}

void FXPluginView::appear()
{
    reload();
    if (requested_)
        return;
    // Set before availability is checked: a view that appears again does not reopen a window the
    // user closed, nor try again for a unit that had none the first time. openWindow() still works
    // on request.
    requested_ = true;
    if (windowAvailable())
        openWindow();
}

void FXPluginView::reload()
{
    params_.clear();
    values_.clear();
    if (ready() && InputFXChain::isSlot(slot_)) {
        params_ = chain().v2Params(slot_);
        for (const auto& p : params_)
            values_[p.id] = chain().v2ParamValue(slot_, p.id).value_or(0.0f);
    }
    publish();
    emit paramsChanged();
}

// Negative ids are refused before the cast, where -1 would become 4294967295.
void FXPluginView::setParameter(int id, double value)
{
    if (!ready() || !InputFXChain::isSlot(slot_) || id < 0)
        return;
    const auto pid = std::uint32_t(id);
    values_[pid] = float(value);
    chain().setV2Param(slot_, pid, float(value));
    if (FXPluginWindows* w = windows())
        w->parameterChanged(slot_, pid, float(value));
    publish();
}

void FXPluginView::openWindow()
{
    FXPluginWindows* w = windows();
    if (!w || !InputFXChain::isSlot(slot_))
        return;
    const bool opened = w->open(slot_, title());
    // Signals only when the outcome flips, for instance on a first failure or a success after one.
    // The opening itself is announced by the registry's openChanged.
    if (windowFailed_ != !opened) {
        windowFailed_ = !opened;
        emit windowChanged();
    }
}

// Stores the value without calling setParameter, which would send the edit back to the unit and to
// the window it came from.
void FXPluginView::windowEdited(int slot, std::uint32_t id, float value)
{
    if (slot != slot_)
        return;
    values_[id] = value;
    publish();
}

} // namespace sorv
