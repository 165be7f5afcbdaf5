/*
 * Keeps its own copy of the store's pending release and serves every QML getter from it. follow()
 * alone replaces the copy, on the store's pendingChanged and whenever the services change, and
 * announces it with releaseChanged. The link actions go out through the services' callbacks.
 */
#include "screens/help/whats_new_sheet.h"

#include "onboarding/qx_whats_new_store.h"
#include "screens/help/help_services.h"

namespace sorv {

WhatsNewSheet::WhatsNewSheet(QObject* parent) : QObject(parent)
{}

void WhatsNewSheet::setServices(HelpServices* services)
{
    if (services_ == services)
        return;
    // Otherwise a store that is left and later set again would be connected twice.
    if (services_)
        disconnect(&services_->whatsNew, nullptr, this, nullptr);
    services_ = services;
    if (services_)
        connect(&services_->whatsNew, &QXWhatsNewStore::pendingChanged, this, &WhatsNewSheet::follow);
    emit servicesChanged();
    // The new store may already have notes pending, for which no signal would come.
    follow();
}

void WhatsNewSheet::setAppName(const QString& name)
{
    if (appName_ == name)
        return;
    // The title is built from the name, hence releaseChanged.
    appName_ = name;
    emit releaseChanged();
}

void WhatsNewSheet::follow()
{
    // A dismissal clears `pending` while the sheet is still closing: it keeps its notes.
    if (!services_ || !services_->whatsNew.pending() || release_ == services_->whatsNew.pending())
        return;
    release_ = services_->whatsNew.pending();
    emit releaseChanged();
}

QString WhatsNewSheet::title() const
{
    return release_ ? appName_.toUpper() + QLatin1Char(' ') + release_->version : QString();
}

QVariantList WhatsNewSheet::items() const
{
    QVariantList out;
    if (!release_)
        return out;
    for (const QXWhatsNew::Item& item : release_->items) {
        using Kind = QXWhatsNew::Item::Kind;
        // Any kind other than new_ and better is shown as "fixed".
        const char* kind = item.kind == Kind::new_ ? "new" : item.kind == Kind::better ? "better" : "fixed";
        out.append(QVariantMap{{"id", item.id.toString(QUuid::WithoutBraces)},
                               {"kind", QString::fromLatin1(kind)},
                               {"label", QString::fromLatin1(kind).toUpper()},
                               {"text", item.text}});
    }
    return out;
}

void WhatsNewSheet::openLink()
{
    // Calling an empty std::function would throw, so an unset action is skipped.
    if (hasLink() && services_ && services_->actions.openUrl)
        services_->actions.openUrl(release_->link);
}

void WhatsNewSheet::shareLink()
{
    if (hasLink() && services_ && services_->actions.copyText)
        services_->actions.copyText(release_->link.toString());
}

} // namespace sorv
