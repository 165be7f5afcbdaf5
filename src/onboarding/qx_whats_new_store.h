#pragma once

// Remembers the last version whose release notes the user dismissed and, after an update,
// holds the newest notes this build knows as `pending` until they are dismissed. Main thread
// only.

#include "onboarding/qx_whats_new.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

class QSettings;

namespace sorv {

class QXWhatsNewStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasPending READ hasPending NOTIFY pendingChanged)

public:
    static constexpr const char* kKey = "qx.whatsnew.lastSeenVersion";
    using LegacyLastSeen = std::function<std::optional<QString>()>;

    // Runs the start rule at once. `defaults` must outlive the store.
    QXWhatsNewStore(std::vector<QXWhatsNew::Release> releases, QSettings& defaults, QString current,
                    LegacyLastSeen legacyLastSeen = {}, QObject* parent = nullptr);

    const QString& current() const { return current_; }
    const std::optional<QXWhatsNew::Release>& pending() const { return pending_; }
    bool hasPending() const { return pending_.has_value(); }
    void setPending(std::optional<QXWhatsNew::Release> release);

    // Stores the running version as seen and clears `pending`.
    Q_INVOKABLE void dismiss();
    // The what's-new sheet's binding: the pending notes when `allowed`, else none; setting none
    // (the sheet was closed) dismisses, setting a release does nothing.
    std::optional<QXWhatsNew::Release> presentedRelease(bool allowed) const;
    void setPresentedRelease(const std::optional<QXWhatsNew::Release>& release);

signals:
    void pendingChanged();

private:
    void start(const std::vector<QXWhatsNew::Release>& releases, const LegacyLastSeen& legacyLastSeen);
    void storeCurrent();

    QSettings& defaults_;
    QString current_;
    std::optional<QXWhatsNew::Release> pending_;
};

} // namespace sorv
