#pragma once

// The screen video's pull-out tab over every screen: the crop or save of another sketch's video
// under way, the notice of the save to the Videos folder (unless a share sheet covers it), a
// kept video of another sketch, or another sketch's capture that produced nothing; derived
// afresh from the app's capture each time it changes. A tap opens the sketch concerned, or
// dismisses the notice (then shows the Videos folder when it couldn't be written). Main thread.

#include "kit/pullout_tab_model.h"

#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

namespace sorv {

class VideoCapture;

class VideoPulloutModel : public PulloutTabModel {
    Q_OBJECT

public:
    VideoPulloutModel(VideoCapture& capture, std::function<void()> showVideosFolder, QObject* parent = nullptr);

    // The sketch whose recording screen shows, none in the library: its own work is its card's.
    void setOnScreen(std::optional<QUuid> sketch);
    const std::optional<QUuid>& onScreen() const { return onScreen_; }

protected:
    void tap(const ColumnTab& tab) override;

private:
    void refresh();

    QPointer<VideoCapture> capture_;
    std::function<void()> showVideosFolder_;
    std::optional<QUuid> onScreen_;
};

} // namespace sorv
