#pragma once

// The pull-out tabs at the window's trailing edge: which tab reports the take saves, the social
// post and the screen video, derived afresh from their observed state. Pure functions of plain
// inputs, so every state is table-tested without the objects behind them.

#include "social/social_post_stage.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace sorv {

struct PulloutTab {
    enum class Tint { accent, danger };
    enum class Tap {
        openSketch, // open the sketch `id`
        retrySave, // retry the not-saved take of sketch `id`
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

    friend bool operator==(const PulloutTab&, const PulloutTab&) = default;
};

struct SavedNotice {
    QUuid id;
    QString label;
    QString kicker;
};

// What the take-save tab reads of the take saver.
struct TakeSaveState {
    struct Entry {
        QUuid id;
        QString label;
        QString reason;
        double fraction = 0;
    };
    std::optional<Entry> saving; // the oldest save in flight
    std::optional<Entry> firstUnsaved;
    std::optional<Entry> firstLost;
    // The notice's sketch has a save in flight or a failed save kept for a retry.
    bool noticeSketchUnsaved = false;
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

std::optional<PulloutTab> takeSaveTab(const TakeSaveState& saver, const std::optional<SavedNotice>& saved,
                                      bool showWork);
std::optional<PulloutTab> postTab(const PostState& poster);
std::optional<PulloutTab> videoTab(const VideoState& capture, const std::optional<QUuid>& onScreen);

// "SAVED" → "Saved": each word's first letter upper case, the rest lower case.
QString capitaliseWords(const QString& text);

} // namespace sorv
