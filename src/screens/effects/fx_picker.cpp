/*
 * Lists the effects that can go into one slot and loads the one tapped. The chain's list is read
 * once per appearance into effects_; a filter change only rebuilds the rows from that copy. A load
 * runs from loadEffect through the chain to finishLoad, and loadingID_ ties the two together: a
 * completion counts only while its id is still the one recorded there. Closing the picker clears
 * that id after cancelling the load, so a late answer changes nothing.
 */
#include "screens/effects/fx_picker.h"

#include "audio/sorv_audio_engine.h"

#include <QCollator>
#include <QVariantMap>

#include <algorithm>

namespace sorv {

namespace {

// Each word may match in the name or in the maker, so "acme verb" finds an effect named "Plate
// Verb" made by "Acme Audio". With no words all_of is true, which is how an empty or blank filter
// lists everything. The category is not searched.
bool matches(const InputFXChain::ComponentInfo& info, const QStringList& words)
{
    return std::all_of(words.begin(), words.end(), [&](const QString& word) {
        return info.name.contains(word, Qt::CaseInsensitive) || info.manufacturerName.contains(word, Qt::CaseInsensitive);
    });
}

} // namespace

FXPicker::FXPicker(QObject* parent) : EffectsSheetBase(parent)
{}

FXPicker::FXPicker(SorvAudioEngine* engine, EffectsServices* services, int slot, QObject* parent)
    : EffectsSheetBase(parent)
{
    setEngine(engine);
    setServices(services);
    setSlot(slot);
}

void FXPicker::setSlot(int slot)
{
    if (slot_ == slot)
        return;
    slot_ = slot;
    emit slotChanged();
}

// Slots 0 and 1 belong to patch A, 2 and 3 to patch B: slot 1 gives "PATCH A · SLOT 2", slot 2
// gives "PATCH B · SLOT 1".
QString FXPicker::title(int slot)
{
    return slot <= 1 ? QStringLiteral("PATCH A · SLOT %1").arg(slot + 1)
                     : QStringLiteral("PATCH B · SLOT %1").arg(slot - 1);
}

QString FXPicker::groupLabel(const QString& category)
{
    return category.isEmpty() ? QStringLiteral("Other") : category;
}

// Works on the effects already read by appear(), so typing never asks the chain for its list
// again.
void FXPicker::setFilter(const QString& filter)
{
    if (filter_ == filter)
        return;
    filter_ = filter;
    emit filterChanged();
    listEffects();
}

QVariantList FXPicker::effects() const
{
    // The chain lists effects by name; the groups keep that order within them.
    const QStringList words = filter_.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Pointers into effects_ spare copying each entry while sorting; they stay valid because
    // nothing here changes the vector.
    std::vector<const InputFXChain::ComponentInfo*> shown;
    for (const InputFXChain::ComponentInfo& info : effects_)
        if (matches(info, words))
            shown.push_back(&info);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Effects without a category sort after the rest. The sort must be stable, since the
    // comparison ignores names and would otherwise lose the chain's order by name inside a group.
    std::stable_sort(shown.begin(), shown.end(), [&](const auto* a, const auto* b) {
        if (a->category.isEmpty() != b->category.isEmpty())
            return b->category.isEmpty();
        return collator.compare(a->category, b->category) < 0;
    });

    QVariantList list;
    QString group;
    for (const InputFXChain::ComponentInfo* info : shown) {
        const QString label = groupLabel(info->category);
        QVariantMap row;
        row[QStringLiteral("id")] = info->id;
        row[QStringLiteral("name")] = info->name;
        row[QStringLiteral("manufacturerName")] = info->manufacturerName;
        row[QStringLiteral("category")] = label;
        // True where the label differs from the row before: labels Delay, Delay, Other give true,
        // false, true.
        row[QStringLiteral("groupStart")] = list.isEmpty() || label != group;
        group = label;
        list.append(row);
    }
    return list;
}

void FXPicker::appear()
{
    if (!ready())
        return;
    effects_ = chain().availableEffects();
    listEffects();
}

void FXPicker::listEffects()
{
    effectsModel_.setRows(effects());
    emit effectsChanged();
}

// The id is cleared as well as the load cancelled, so finishLoad ignores a completion that still
// arrives.
void FXPicker::disappear()
{
    if (!ready() || !InputFXChain::isSlot(slot_))
        return;
    chain().cancelLoad(slot_);
    setLoadingID({});
}

void FXPicker::loadEffect(const QString& id)
{
    if (!ready())
        return;
    const InputFXChain::ComponentInfo* info = nullptr;
    for (const auto& e : effects_)
        if (e.id == id)
            info = &e;
    // The search covers all effects read, not just the filtered rows. An unknown id returns before
    // anything changes, so a load under way and its message stay.
    if (!info)
        return;
    // Must come before load(): an effect that loads within the tap completes inside that call, and
    // finishLoad would discard the result if the id were not recorded yet.
    setLoadingID(info->id);
    setErrorMsg({});
    if (!InputFXChain::isSlot(slot_)) {
        // Goes through finishLoad so that a bad slot is logged and shown like any failed load,
        // without reaching the chain.
        finishLoad(info->id, info->name, QStringLiteral("Bad slot"));
        return;
    }
    // The chain keeps the slot's unit until the new one is ready and drops any load of the slot
    // that a later one overtook; a completion for a picker already gone finds no receiver.
    QPointer<FXPicker> self(this);
    // The id and name are copied into the callback because effects_ may be read again, and info
    // left dangling, before the load completes.
    chain().load(*info, slot_, engine()->sampleRate(),
                 [self, id = info->id, name = info->name](std::optional<QString> error) {
                     if (self)
                         self->finishLoad(id, name, error);
                 });
}

void FXPicker::finishLoad(const QString& id, const QString& name, const std::optional<QString>& error)
{
    if (loadingID_ != id)
        return; // a later tap took over
    setLoadingID({});
    if (!error) {
        logSlot("fx.load", slot_, name);
        softImpact();
        emit dismissRequested();
        return;
    }
    logSlot("fx.load.fail", slot_, name, error->toStdString());
    setErrorMsg(name + QStringLiteral(": ") + *error);
}

void FXPicker::setLoadingID(const QString& id)
{
    if (loadingID_ == id)
        return;
    loadingID_ = id;
    emit loadingChanged();
}

void FXPicker::setErrorMsg(const QString& text)
{
    if (errorMsg_ == text)
        return;
    errorMsg_ = text;
    emit errorChanged();
}

} // namespace sorv
