#pragma once

// The social post's pull-out tab over every screen: POSTING while a post uploads (unless its
// compose sheet is open), POSTED after it went out, DIDN'T POST after it failed; derived afresh
// from the app's one poster each time it changes. A tap on POSTING opens the sketch; on POSTED
// it dismisses the notice, then opens the drop's page; on DIDN'T POST it dismisses the notice,
// then reopens the post on its sketch and opens that sketch. Main thread only.

#include "kit/pullout_tab_model.h"

#include <QUrl>
#include <QUuid>

#include <functional>

namespace sorv {

class SocialPoster;

class PostPulloutModel : public PulloutTabModel {
    Q_OBJECT

public:
    // `openUrl` hands a web page to the desktop; the poster outlives the model.
    PostPulloutModel(SocialPoster& poster, std::function<void(const QUrl&)> openUrl, QObject* parent = nullptr);

protected:
    void tap(const ColumnTab& tab) override;

private:
    void refresh();

    SocialPoster& poster_;
    std::function<void(const QUrl&)> openUrl_;
};

} // namespace sorv
