/*
 * Tracks found training steps in memory and mirrors them to three settings keys. mark drives the
 * main path: it records the id as done and unseen, notes the app version, saves, then shows the
 * tab and schedules its hiding. markAllSeen later empties the unseen set. hideTask_ holds an id
 * only while a hide is pending, and showTab, requestSheet and the destructor rely on that to
 * cancel it.
 */
#include "onboarding/qx_training_store.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace sorv {

using QXTraining::Step;
using QXTraining::Track;

QString QXTraining::appVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("?") : version;
}

QXTrainingStore::QXTrainingStore(std::vector<Track> tracks, QSettings& defaults, DelayScheduler& scheduler,
                                 std::optional<QString> legacyFoundIn, QObject* parent)
    : QObject(parent), tracks_(std::move(tracks)), defaults_(defaults), scheduler_(scheduler),
      legacyFoundIn_(std::move(legacyFoundIn))
{
    load();
}

QXTrainingStore::~QXTrainingStore()
{
    if (hideTask_)
        scheduler_.cancel(*hideTask_);
}

void QXTrainingStore::load()
{
    const QStringList done = defaults_.value(QLatin1String(kDoneKey)).toStringList();
    done_ = QSet<QString>(done.begin(), done.end());
    // An unseen id that was never found would hold the sheet's reveal back for ever.
    for (const QString& id : defaults_.value(QLatin1String(kUnseenKey)).toStringList())
        if (done_.contains(id))
            unseen_.insert(id);
    const QVariant found = defaults_.value(QLatin1String(kFoundKey));
    if (found.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = found.toMap();
        // The version map is taken whole or not at all: one value that is not a string drops it,
        // and done steps then fall back to legacyFoundIn_.
        const bool allText =
            std::all_of(map.begin(), map.end(), [](const QVariant& v) { return v.typeId() == QMetaType::QString; });
        if (allText)
            for (auto it = map.begin(); it != map.end(); ++it)
                foundIn_[it.key()] = it.value().toString();
    }
}

std::vector<Step> QXTrainingStore::allSteps() const
{
    std::vector<Step> steps;
    for (const Track& track : tracks_)
        steps.insert(steps.end(), track.steps.begin(), track.steps.end());
    return steps;
}

std::pair<int, int> QXTrainingStore::foundSteps() const
{
    return foundSteps(allSteps());
}

std::pair<int, int> QXTrainingStore::foundSteps(const std::vector<Step>& steps) const
{
    // Counts through the steps, not done_, so a stored id that no track has any more is left out:
    // done a, b, x against steps a, b, c gives (2, 3).
    const auto found = std::count_if(steps.begin(), steps.end(), [&](const Step& s) { return done_.contains(s.id); });
    return {int(found), int(steps.size())};
}

std::optional<QString> QXTrainingStore::foundVersion(const QString& id) const
{
    if (!done_.contains(id))
        return std::nullopt;
    if (const auto it = foundIn_.find(id); it != foundIn_.end())
        return it->second;
    // Done, but with no version on record: the constructor's fallback answers, which may itself be
    // empty.
    return legacyFoundIn_;
}

void QXTrainingStore::mark(const QString& id)
{
    if (done_.contains(id))
        return;
    const std::vector<Step> steps = allSteps();
    const auto step = std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.id == id; });
    if (step == steps.end())
        return;
    // done_ gets the id before unseen_, so unseen ids are always done ones, the rule load() also
    // enforces.
    done_.insert(id);
    emit doneChanged();
    unseen_.insert(id);
    emit unseenChanged();
    foundIn_[id] = QXTraining::appVersion();
    emit foundInChanged();
    // Saved once all three collections are updated, so the stored keys agree with each other.
    persist();
    showTab(*step);
}

void QXTrainingStore::markAllSeen()
{
    if (unseen_.isEmpty())
        return;
    unseen_.clear();
    emit unseenChanged();
    persist();
}

void QXTrainingStore::persist()
{
    // QSet has no fixed iteration order; sorting keeps the stored lists the same for the same ids.
    auto sorted = [](const QSet<QString>& ids) {
        QStringList list(ids.begin(), ids.end());
        list.sort();
        return list;
    };
    QVariantMap found;
    for (const auto& [id, version] : foundIn_)
        found.insert(id, version);
    defaults_.setValue(QLatin1String(kDoneKey), sorted(done_));
    defaults_.setValue(QLatin1String(kUnseenKey), sorted(unseen_));
    defaults_.setValue(QLatin1String(kFoundKey), found);
}

void QXTrainingStore::setShowing(bool showing)
{
    if (showing_ == showing)
        return;
    showing_ = showing;
    emit showingChanged();
}

void QXTrainingStore::setTab(std::optional<Step> step)
{
    if (tab_ == step)
        return;
    tab_ = std::move(step);
    emit tabChanged();
}

void QXTrainingStore::showTab(const Step& step)
{
    // Without this the earlier hide would cut the new tab short: a step found 3 s after another
    // would show for only 1.5 s.
    if (hideTask_)
        scheduler_.cancel(*hideTask_);
    setTab(step);
    // Cancelled with the store (its destructor), so the action never outlives it.
    hideTask_ = scheduler_.schedule(kTabTime, [this] {
        // Cleared before setTab, since a tabChanged slot may call showTab, and a later reset would
        // lose the id of that new hide.
        hideTask_.reset();
        setTab(std::nullopt);
    });
}

void QXTrainingStore::addTabOverlay(const QObject* overlay)
{
    // Adding a listed overlay again keeps its old place; it does not move to the front. Pointers
    // are only compared here, never followed.
    if (std::find(tabOverlays_.begin(), tabOverlays_.end(), overlay) != tabOverlays_.end())
        return;
    tabOverlays_.push_back(overlay);
    emit tabOverlaysChanged();
}

void QXTrainingStore::removeTabOverlay(const QObject* overlay)
{
    const auto it = std::find(tabOverlays_.begin(), tabOverlays_.end(), overlay);
    if (it == tabOverlays_.end())
        return;
    tabOverlays_.erase(it);
    emit tabOverlaysChanged();
}

bool QXTrainingStore::isFrontTabOverlay(const QObject* overlay) const
{
    // With window then sheet added, the sheet is in front; once it is removed, the window is
    // again. False for every overlay when the list is empty.
    return !tabOverlays_.empty() && tabOverlays_.back() == overlay;
}

void QXTrainingStore::requestSheet()
{
    if (hideTask_) {
        scheduler_.cancel(*hideTask_);
        hideTask_.reset();
    }
    // The tab goes before showing turns true, so a showingChanged slot does not find both.
    setTab(std::nullopt);
    setShowing(true);
}

} // namespace sorv
