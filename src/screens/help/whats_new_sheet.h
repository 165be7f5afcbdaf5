#pragma once

// The what's-new sheet's content: the store's pending notes as the view shows them — the header
// ("SORV 1.3.0" and the date), the headline, each item with its kind's label, and the page link
// with its label when the release has one. The root decides when the sheet shows (the record
// request gate); "GOT IT" goes through it. Main thread only.

#include "onboarding/qx_whats_new.h"
#include "screens/help/help_services.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>

#include <optional>

namespace sorv {

class WhatsNewSheet : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorv::HelpServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(QString appName READ appName WRITE setAppName NOTIFY releaseChanged)
    Q_PROPERTY(bool hasRelease READ hasRelease NOTIFY releaseChanged)
    // The app's name in capitals, a blank and the version.
    Q_PROPERTY(QString title READ title NOTIFY releaseChanged)
    Q_PROPERTY(QString date READ date NOTIFY releaseChanged)
    Q_PROPERTY(QString headline READ headline NOTIFY releaseChanged)
    // [{id, kind ("new", "better", "fixed"), label ("NEW" …), text}]
    Q_PROPERTY(QVariantList items READ items NOTIFY releaseChanged)
    Q_PROPERTY(bool hasLink READ hasLink NOTIFY releaseChanged)
    Q_PROPERTY(QString linkLabel READ linkLabel NOTIFY releaseChanged)
    Q_PROPERTY(QUrl link READ link NOTIFY releaseChanged)

public:
    explicit WhatsNewSheet(QObject* parent = nullptr);

    HelpServices* services() const { return services_; }
    void setServices(HelpServices* services);
    QString appName() const { return appName_; }
    void setAppName(const QString& name);

    // The notes shown: the store's pending release (it stays on screen while the sheet closes).
    const std::optional<QXWhatsNew::Release>& release() const { return release_; }
    bool hasRelease() const { return release_.has_value(); }
    QString title() const;
    QString date() const { return release_ ? release_->date : QString(); }
    QString headline() const { return release_ ? release_->headline : QString(); }
    QVariantList items() const;
    bool hasLink() const { return release_ && !release_->link.isEmpty(); }
    QString linkLabel() const { return hasLink() ? release_->linkLabel : QString(); }
    QUrl link() const { return hasLink() ? release_->link : QUrl(); }

    // Neither closes the notes.
    Q_INVOKABLE void openLink();
    Q_INVOKABLE void shareLink();

signals:
    void servicesChanged();
    void releaseChanged();

private:
    void follow();

    QPointer<HelpServices> services_;
    QString appName_ = QStringLiteral("SORV");
    std::optional<QXWhatsNew::Release> release_;
};

} // namespace sorv
