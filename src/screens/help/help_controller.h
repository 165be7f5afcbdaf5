#pragma once

// The help screen: its sixteen explanations and its four link rows — TRAINING (the training
// sheet), WHAT'S NEW (the newest notes again), SETTINGS (the demo screen over the help) and the
// community invite. Every action gives the soft haptic first. It writes nothing to storage; the
// app's root presents the training and what's-new sheets the stores ask for. Main thread only.

#include "screens/help/help_services.h"
#include <QObject>
#include <QPointer>
#include <QVariant>

namespace sorv {

class HelpController : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorv::HelpServices* services READ services WRITE setServices NOTIFY servicesChanged)
    // [{id, glyph, title, body}]; the ids are new for every controller.
    Q_PROPERTY(QVariantList items READ items NOTIFY servicesChanged)
    Q_PROPERTY(QString trainingSubtitle READ trainingSubtitle NOTIFY trainingSubtitleChanged)
    Q_PROPERTY(QString whatsNewSubtitle READ whatsNewSubtitle NOTIFY servicesChanged)
    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY showSettingsChanged)
    // Whether a community address is set; without one the row shows dimmed.
    Q_PROPERTY(bool hasCommunity READ hasCommunity NOTIFY servicesChanged)
    // The row's line: what the server is for, or, once a click found no address, why it opened nothing.
    Q_PROPERTY(QString communitySubtitle READ communitySubtitle NOTIFY communitySubtitleChanged)

public:
    explicit HelpController(QObject* parent = nullptr);

    HelpServices* services() const { return services_; }
    void setServices(HelpServices* services);
    QVariantList items() const { return items_; }
    QString trainingSubtitle() const;
    QString whatsNewSubtitle() const;
    bool showSettings() const { return showSettings_; }
    void setShowSettings(bool on);
    bool hasCommunity() const;
    QString communitySubtitle() const;

    Q_INVOKABLE void openTraining();
    // The newest notes become pending again (nothing when there are none); the last seen
    // version is left alone until they are dismissed.
    Q_INVOKABLE void openWhatsNew();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openCommunity();

signals:
    void servicesChanged();
    void trainingSubtitleChanged();
    void showSettingsChanged();
    void communitySubtitleChanged();

private:
    void tap();

    QPointer<HelpServices> services_;
    QVariantList items_;
    bool showSettings_ = false;
    bool communityMissed_ = false;
};

} // namespace sorv
