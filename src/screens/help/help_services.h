#pragma once

// What the help and onboarding screens need from the app: the two onboarding stores, the
// release notes the stores were built from, the haptics, the clock for the training sheet's
// reveal, the configured outside addresses, and how to open an address and copy a text. The
// composition root makes one and registers it as the QML singleton "HelpServices"; the
// controllers created in QML are handed it. Main thread only; everything it refers to must
// outlive it.

#include "onboarding/qx_whats_new.h"
#include "screens/help/help_links.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <vector>

namespace sorv {

class DelayScheduler;
class Haptics;
class QXTrainingStore;
class QXWhatsNewStore;

class HelpServices : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QUrl&)> openUrl;
        std::function<void(const QString&)> copyText;
    };

    HelpServices(QXTrainingStore& training, QXWhatsNewStore& whatsNew, std::vector<QXWhatsNew::Release> releases,
                 Haptics& haptics, DelayScheduler& scheduler, HelpLinks links, Actions actions,
                 QObject* parent = nullptr)
        : QObject(parent), training(training), whatsNew(whatsNew), releases(std::move(releases)), haptics(haptics),
          scheduler(scheduler), links(std::move(links)), actions(std::move(actions))
    {}

    QXTrainingStore& training;
    QXWhatsNewStore& whatsNew;
    const std::vector<QXWhatsNew::Release> releases; // newest first
    Haptics& haptics;
    DelayScheduler& scheduler;
    const HelpLinks links;
    const Actions actions;
};

// The notes with the configured page as the link of the release that has a page (none when no
// page is set): no page of the app's is known, so the notes carry no address of their own.
std::vector<QXWhatsNew::Release> withReleasePage(std::vector<QXWhatsNew::Release> releases, const QUrl& page);

} // namespace sorv
