/*
 * Decides at construction whether release notes are due, by comparing the last seen version with
 * the running one. The stored key moves on only when there is nothing to show or the notes are
 * dismissed, so notes left open return at the next launch.
 */
#include "onboarding/qx_whats_new_store.h"

#include <QSettings>

namespace sorv {

using QXWhatsNew::isOlder;
using QXWhatsNew::Release;

QXWhatsNewStore::QXWhatsNewStore(std::vector<Release> releases, QSettings& defaults, QString current,
                                 LegacyLastSeen legacyLastSeen, QObject* parent)
    : QObject(parent), defaults_(defaults), current_(std::move(current))
{
    start(releases, legacyLastSeen);
}

void QXWhatsNewStore::start(const std::vector<Release>& releases, const LegacyLastSeen& legacyLastSeen)
{
    std::optional<QString> lastSeen;
    const QVariant stored = defaults_.value(QLatin1String(kKey));
    if (stored.isValid())
        lastSeen = stored.toString();
    // The legacy source is asked only when the key is missing.
    if (!lastSeen && legacyLastSeen)
        lastSeen = legacyLastSeen();
    if (!lastSeen) {
        // A first launch: nothing new to this user.
        storeCurrent();
        return;
    }
    // Same version or a downgrade: the stored version stays as it is.
    if (!isOlder(*lastSeen, current_))
        return;
    const Release* newest = nullptr;
    for (const Release& release : releases) {
        // Running 1.3 with notes for 1.2, 1.3 and 1.4 skips 1.4 and picks 1.3.
        if (isOlder(current_, release.version))
            continue; // notes of a build newer than this one
        if (!newest || isOlder(newest->version, release.version))
            newest = &release;
    }
    // Set without a signal, as nothing can be connected during construction.
    if (newest)
        pending_ = *newest;
    else
        storeCurrent();
}

void QXWhatsNewStore::setPending(std::optional<Release> release)
{
    if (pending_ == release)
        return;
    pending_ = std::move(release);
    emit pendingChanged();
}

void QXWhatsNewStore::dismiss()
{
    storeCurrent();
    setPending(std::nullopt);
}

std::optional<Release> QXWhatsNewStore::presentedRelease(bool allowed) const
{
    return allowed ? pending_ : std::nullopt;
}

void QXWhatsNewStore::setPresentedRelease(const std::optional<Release>& release)
{
    if (!release)
        dismiss();
}

void QXWhatsNewStore::storeCurrent()
{
    defaults_.setValue(QLatin1String(kKey), current_);
}

} // namespace sorv
