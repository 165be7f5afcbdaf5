#include "screens/share/post_pullout_model.h"

#include "social/social_poster.h"

namespace sorv {

PostPulloutModel::PostPulloutModel(SocialPoster& poster, std::function<void(const QUrl&)> openUrl, QObject* parent)
    : PulloutTabModel(parent), poster_(poster), openUrl_(std::move(openUrl))
{
    for (auto signal : {&SocialPoster::stageChanged, &SocialPoster::ownerChanged, &SocialPoster::composeForChanged,
                        &SocialPoster::noticeChanged, &SocialPoster::noticeOwnerChanged})
        connect(&poster_, signal, this, &PostPulloutModel::refresh);
    refresh();
}

void PostPulloutModel::refresh()
{
    publish(postTab({poster_.stage(), poster_.owner(), poster_.composeFor(), poster_.notice(), poster_.noticeOwner()}));
}

void PostPulloutModel::tap(const ColumnTab& tab)
{
    switch (tab.tap) {
    case ColumnTab::Tap::openPostedLink:
        // The notice goes first, so the tab is gone before the page opens.
        poster_.dismissNotice();
        // Only a web page: the link is the drop's page, never a file or another app's scheme.
        if (openUrl_ && (tab.link.scheme() == QLatin1String("https") || tab.link.scheme() == QLatin1String("http")))
            openUrl_(tab.link);
        return;
    case ColumnTab::Tap::reopenFailedPost: {
        const std::optional<QUuid> owner = poster_.noticeOwner();
        poster_.dismissNotice();
        if (owner) {
            poster_.reopen(*owner);
            emit openRequested(*owner);
        }
        return;
    }
    default:
        return;
    }
}

} // namespace sorv
