/*
 * Shows the engine's effect chain as rows and writes the user's edits back to it. The slot states
 * and the mix are read from the chain when needed, not stored here; the sheet itself keeps only
 * the version and which inner sheet is open. Slot edits end in changedSlots(), which publishes the
 * rows, signals and saves. Pad moves write to the chain without saving, and padReleased() saves
 * them.
 */
#include "screens/effects/fx_chain_sheet.h"

#include "audio/input_fx_chain.h"
#include "audio/sorv_audio_engine.h"

#include <QVariantMap>

#include <algorithm>

namespace sorv {

FXChainSheet::FXChainSheet(QObject* parent) : EffectsSheetBase(parent)
{}

FXChainSheet::FXChainSheet(SorvAudioEngine* engine, EffectsServices* services, QObject* parent)
    : EffectsSheetBase(parent)
{
    setEngine(engine);
    // With both arguments given, this second call completes the pair and runs attached(), which
    // fills the rows during construction.
    setServices(services);
}

QString FXChainSheet::renderErrorText(std::uint32_t failCount, std::int32_t lastStatus)
{
    if (failCount == 0)
        return {};
    return QStringLiteral("render errors: %1 (%2)").arg(failCount).arg(lastStatus);
}

QString FXChainSheet::leftOutText() const
{
    const int leftOut = ready() ? chain().leftOutOfSlots() : 0;
    if (leftOut == 0)
        return {};
    return QStringLiteral("%1 saved effect%2 left out: only %3 slots")
        .arg(leftOut)
        .arg(leftOut == 1 ? QString() : QStringLiteral("s"))
        .arg(InputFXChain::kSlotCount);
}

QVariantList FXChainSheet::rows() const
{
    QVariantList list;
    if (!ready())
        return list;
    const InputFXChain& fx = chain();
    for (int i = 0; i < InputFXChain::kSlotCount; ++i) {
        const bool loaded = fx.isSlotLoaded(i);
        // An empty slot is never reported as bypassed, so its label reads "ON" and its name and
        // error text stay empty.
        const bool bypassed = loaded && fx.isBypassed(i);
        QVariantMap row;
        row[QStringLiteral("index")] = i;
        row[QStringLiteral("number")] = QString::number(i + 1);
        // The split after slot 1 must match the one in publishRows(), which cuts the list at the
        // same place.
        row[QStringLiteral("patch")] = i < 2 ? QStringLiteral("A") : QStringLiteral("B");
        row[QStringLiteral("loaded")] = loaded;
        row[QStringLiteral("name")] = loaded ? fx.slotName(i) : QString();
        row[QStringLiteral("bypassed")] = bypassed;
        row[QStringLiteral("bypassLabel")] = bypassed ? QStringLiteral("BYP") : QStringLiteral("ON");
        const InputFXChain::RenderFailures failures = fx.renderFailures(i);
        row[QStringLiteral("errorText")] = loaded ? renderErrorText(failures.count, failures.lastStatus) : QString();
        list.append(row);
    }
    return list;
}

void FXChainSheet::attached()
{
    publishRows();
}

void FXChainSheet::publishRows()
{
    const QVariantList all = rows();
    // While the sheet isn't ready rows() is empty, and so are both patches.
    patchA_.setRows(all.mid(0, 2));
    patchB_.setRows(all.mid(2));
}

double FXChainSheet::padX() const
{
    // Stretches the chain's 0 to 1 onto the pad's -1 to 1: a wetDry of 0.25 gives -0.5. Without an
    // engine or services the pad rests in the centre.
    return ready() ? 2.0 * double(chain().wetDry()) - 1.0 : 0.0;
}

double FXChainSheet::padY() const
{
    return ready() ? 2.0 * double(chain().crossfade()) - 1.0 : 0.0;
}

void FXChainSheet::toggleBypass(int slot)
{
    if (!ready() || !InputFXChain::isSlot(slot))
        return;
    const bool bypassed = !chain().isBypassed(slot);
    chain().setBypassed(slot, bypassed);
    logSlot("fx.bypass", slot, chain().slotName(slot), bypassed ? "bypassed" : "on");
    changedSlots();
    softImpact();
}

void FXChainSheet::clearSlot(int slot)
{
    if (!ready() || !InputFXChain::isSlot(slot))
        return;
    // Logged before the slot is emptied, while its effect's name can still be read.
    logSlot("fx.clear", slot, chain().slotName(slot));
    chain().clearSlot(slot);
    changedSlots();
    softImpact();
}

void FXChainSheet::openPicker(int slot)
{
    if (!InputFXChain::isSlot(slot) || pickerSlot_ == slot)
        return;
    pickerSlot_ = slot;
    // Both fields change before the one signal, so no handler sees the picker and the plug-in view
    // set together.
    pluginUISlot_ = -1;
    emit presentedChanged();
}

void FXChainSheet::openParameters(int slot)
{
    if (!InputFXChain::isSlot(slot) || pluginUISlot_ == slot)
        return;
    pluginUISlot_ = slot;
    pickerSlot_ = -1;
    emit presentedChanged();
}

void FXChainSheet::pickerDismissed()
{
    // A repeated dismissal finds -1 and neither rebuilds nor saves again.
    if (pickerSlot_ < 0)
        return;
    pickerSlot_ = -1;
    emit presentedChanged();
    changedSlots();
}

void FXChainSheet::pluginViewDismissed()
{
    if (pluginUISlot_ < 0)
        return;
    pluginUISlot_ = -1;
    emit presentedChanged();
    save();
}

void FXChainSheet::setPad(double x, double y)
{
    if (!ready())
        return;
    // The inverse of padX() and padY(): -0.5 becomes 0.25, and an x of 3 is clamped to 1 and
    // stored as 1.
    chain().setWetDry(float((std::clamp(x, -1.0, 1.0) + 1.0) * 0.5));
    chain().setCrossfade(float((std::clamp(y, -1.0, 1.0) + 1.0) * 0.5));
    emit padChanged();
}

void FXChainSheet::padReleased()
{
    save();
}

void FXChainSheet::changedSlots()
{
    // The version and the rows are updated before the signals, so handlers read the new state.
    ++version_;
    publishRows();
    emit versionChanged();
    emit padChanged();
    save();
}

void FXChainSheet::save() const
{
    // Asks for the engine alone, not ready(), because saving uses no services.
    if (auto* e = engine())
        e->saveFXChain();
}

} // namespace sorv
