#pragma once

// The pull-out tabs at the window's trailing edge: which tab reports the social post and the
// screen video, derived afresh from their observed state (the take saves' tab is
// store/save_status/take_save_rows.h's). Pure functions of plain inputs, so every state is table-tested
// without the objects behind them.

#include "social/social_post_stage.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace sorv {

struct ColumnTab {
    enum class Tint { accent, danger };
    enum class Tap {
        openSketch, // open the sketch `id`
        openPostedLink, // dismiss the post notice, then open `link`
        reopenFailedPost, // dismiss the post notice; with an `id`, reopen that post and open it
        dismissVideoNotice, // dismiss the capture's notice; then open the settings when asked
    };

    QString kicker;
    QString line;
    Tint tint = Tint::accent;
    QString accessibleLabel;
    // A work bar under the tab: `barFraction` empty means "working" of open length.
    bool hasBar = false;
    std::optional<double> barFraction;
    Tap tap = Tap::openSketch;
    std::optional<QUuid> id;
    QUrl link;
    bool opensSettings = false;

    friend bool operator==(const ColumnTab&, const ColumnTab&) = default;
};

struct PostState {
    SocialPostStage stage;
    std::optional<QUuid> owner;
    std::optional<QUuid> composeFor;
    std::optional<SocialPostNotice> notice;
    std::optional<QUuid> noticeOwner;
};

struct VideoState {
    struct Notice {
        bool saved = false;
        QString line;
        bool opensSettings = false;
    };
    struct Kept {
        QUuid owner;
        bool cropped = true;
    };
    bool isProcessing = false;
    bool savingToFolder = false;
    std::optional<double> progress;
    std::optional<QUuid> owner;
    std::optional<Notice> notice;
    bool noticeCovered = false;
    std::optional<Kept> kept;
    std::optional<QString> lastError;
};

std::optional<ColumnTab> postTab(const PostState& poster);
std::optional<ColumnTab> videoTab(const VideoState& capture, const std::optional<QUuid>& onScreen);

} // namespace sorv
