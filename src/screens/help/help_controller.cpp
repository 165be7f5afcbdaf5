/*
 * Feeds the help screen from a HelpServices object and carries out the clicks on its link rows.
 * setServices rebuilds the explanations and rewires the training progress; the subtitles are
 * computed on each read, so they depend on the right signal being sent. Without services the texts
 * fall back to neutral values, and the actions do nothing beyond their change to this controller's
 * own state.
 */
#include "screens/help/help_controller.h"

#include "kit/haptics/haptics.h"
#include "onboarding/qx_training_store.h"
#include "onboarding/qx_whats_new_store.h"
#include "screens/help/help_items.h"
#include "screens/help/help_services.h"

#include <QUuid>

namespace sorv {

// Takes the list by value and returns the changed copy, so the caller's releases keep their links.
// Only entries with the matching version get the page; if there is none, the list comes back as it
// was.
std::vector<QXWhatsNew::Release> withReleasePage(std::vector<QXWhatsNew::Release> releases, const QUrl& page)
{
    for (QXWhatsNew::Release& release : releases)
        if (release.version == QLatin1String(HelpLinks::kReleasePageVersion))
            release.link = page;
    return releases;
}

HelpController::HelpController(QObject* parent) : QObject(parent)
{}

void HelpController::setServices(HelpServices* services)
{
    if (services_ == services)
        return;
    // The old training store would otherwise go on signalling this controller, and setting it
    // again later would connect it twice. If the old services are already destroyed, the QPointer
    // is null and Qt has dropped the connection itself.
    if (services_)
        disconnect(&services_->training, nullptr, this, nullptr);
    services_ = services;
    // The note about a missing address belongs to the old services; the new ones may have one.
    communityMissed_ = false;
    items_.clear();
    if (services_) {
        connect(&services_->training, &QXTrainingStore::doneChanged, this, &HelpController::trainingSubtitleChanged);
        // The texts are built once here, from the links as they are now. Each item gets a fresh id
        // to serve as its identity, since glyphs repeat between items.
        for (const HelpItem& item : helpItems(services_->links))
            items_.append(QVariantMap{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                      {"glyph", item.glyph},
                                      {"title", item.title},
                                      {"body", item.body}});
    }
    // Sent last, so that whoever reads the properties in response finds the new items.
    emit servicesChanged();
    emit trainingSubtitleChanged();
    emit communitySubtitleChanged();
}

QString HelpController::trainingSubtitle() const
{
    // Without services the line reads "0 of 0".
    const auto [found, total] = services_ ? services_->training.foundSteps() : std::pair{0, 0};
    return tr("Little lists of things to try. They tick themselves off as you do them — %1 of %2 so far.")
        .arg(found)
        .arg(total);
}

QString HelpController::whatsNewSubtitle() const
{
    // The first release counts as the newest, the same one openWhatsNew() makes pending, so the
    // line and the sheet agree.
    const QString version =
        services_ && !services_->releases.empty() ? services_->releases.front().version : tr("this version");
    return tr("What changed in %1.").arg(version);
}

void HelpController::setShowSettings(bool on)
{
    if (showSettings_ == on)
        return;
    showSettings_ = on;
    emit showSettingsChanged();
}

void HelpController::tap()
{
    if (services_)
        services_->haptics.softImpact();
}

void HelpController::openTraining()
{
    tap();
    if (services_)
        services_->training.requestSheet();
}

void HelpController::openWhatsNew()
{
    tap();
    if (services_ && !services_->releases.empty())
        services_->whatsNew.setPending(services_->releases.front());
}

void HelpController::openSettings()
{
    tap();
    setShowSettings(true);
}

bool HelpController::hasCommunity() const
{
    return services_ && !services_->links.community.isEmpty();
}

QString HelpController::communitySubtitle() const
{
    // Both values go into one arg() call, which fills the places in a single pass; a "%1" inside
    // the settings path would stay as it is.
    if (communityMissed_)
        return tr("No server address is set: Sorv has none of its own. Set one as %1 in %2.")
            .arg(QLatin1String(HelpLinks::kCommunityKey), services_ ? services_->links.settingsFile : QString());
    return tr("Support, bug reports, feature talk — the Pellimar server.");
}

// With an address the click opens it, provided an openUrl action is set. Without one, the first
// click switches the subtitle to the explanation and later clicks give only the haptic.
void HelpController::openCommunity()
{
    tap();
    if (hasCommunity()) {
        if (services_->actions.openUrl)
            services_->actions.openUrl(services_->links.community);
    } else if (!communityMissed_) {
        communityMissed_ = true;
        emit communitySubtitleChanged();
    }
}

} // namespace sorv
