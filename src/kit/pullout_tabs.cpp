/*
 * Derives at most one tab from the post's state and one from the video's. Each function tests its
 * cases in order and returns at the first that holds, so the order of the tests is the order of
 * importance: an upload goes before a post notice, and video work goes before a notice, a kept
 * video and an error. The tab helper fills the fields the cases have in common; a bar, a link or
 * the settings flag is added to its result afterwards.
 */
#include "kit/pullout_tabs.h"

namespace sorv {

namespace {

ColumnTab tab(QString kicker, QString line, ColumnTab::Tint tint, QString label, ColumnTab::Tap tap,
               std::optional<QUuid> id)
{
    ColumnTab t;
    t.kicker = std::move(kicker);
    t.line = std::move(line);
    t.tint = tint;
    t.accessibleLabel = std::move(label);
    t.tap = tap;
    t.id = id;
    return t;
}

const QString kPostLine = QStringLiteral("#PELLIMAR");

} // namespace

std::optional<ColumnTab> postTab(const PostState& poster)
{
    using Tint = ColumnTab::Tint;
    using Tap = ColumnTab::Tap;
    // An upload shows no tab while the composer is for the same sketch. An empty composeFor
    // differs from a set owner, so the tab then shows.
    if (poster.stage.kind == SocialPostStage::Case::uploading && poster.owner && poster.composeFor != poster.owner) {
        ColumnTab t = tab(QStringLiteral("POSTING"), kPostLine, Tint::accent,
                           QStringLiteral("Posting to #pellimar — open the sketch"), Tap::openSketch, poster.owner);
        // The fraction stays empty, so the bar is drawn with open length.
        t.hasBar = true;
        return t;
    }
    if (poster.notice && poster.notice->kind == SocialPostNotice::Case::posted) {
        ColumnTab t = tab(QStringLiteral("POSTED"), kPostLine, Tint::accent,
                           QStringLiteral("Posted to #pellimar — open the drop"), Tap::openPostedLink, std::nullopt);
        t.link = poster.notice->url;
        return t;
    }
    if (poster.notice && poster.notice->kind == SocialPostNotice::Case::failed) {
        return tab(QStringLiteral("DIDN'T POST"), kPostLine, Tint::danger,
                   QStringLiteral("Didn't post to #pellimar — ") + poster.notice->message +
                       QStringLiteral(". Open it to try again"),
                   Tap::reopenFailedPost, poster.noticeOwner);
    }
    return std::nullopt;
}

std::optional<ColumnTab> videoTab(const VideoState& capture, const std::optional<QUuid>& onScreen)
{
    using Tint = ColumnTab::Tint;
    using Tap = ColumnTab::Tap;
    // With nothing on screen, a set owner counts as off screen; without an owner this is false, so
    // neither the work tab nor the error tab can show.
    const bool offScreen = capture.owner && capture.owner != onScreen;
    if (capture.isProcessing && offScreen) {
        const bool saving = capture.savingToFolder;
        ColumnTab t =
            tab(saving ? QStringLiteral("SAVING TO VIDEOS") : QStringLiteral("CROPPING VIDEO"),
                QStringLiteral("LAST SKETCH"), Tint::accent,
                saving ? QStringLiteral("Saving the last sketch's video to the Videos folder — open the sketch")
                       : QStringLiteral("Cropping the last sketch's video — open the sketch"),
                Tap::openSketch, capture.owner);
        t.hasBar = true;
        // Empty progress passes through as a bar of open length.
        t.barFraction = capture.progress;
        return t;
    }
    // A covered notice is passed over, not returned as empty, so a kept video or an error below
    // can still show its tab.
    if (capture.notice && !capture.noticeCovered) {
        const auto& n = *capture.notice;
        ColumnTab t = tab(n.saved ? QStringLiteral("VIDEO") : QStringLiteral("NOT SAVED"), n.line,
                           n.saved ? Tint::accent : Tint::danger,
                           n.saved ? QStringLiteral("Video saved to the Videos folder")
                                   : QStringLiteral("Video not saved: ") + n.line.toLower(),
                           Tap::dismissVideoNotice, std::nullopt);
        t.opensSettings = n.opensSettings;
        return t;
    }
    // A video kept for sketch A gives no tab while A is on screen, and one while B or nothing is.
    if (capture.kept && capture.kept->owner != onScreen) {
        const bool cropped = capture.kept->cropped;
        return tab(cropped ? QStringLiteral("VIDEO KEPT") : QStringLiteral("VIDEO NOT CROPPED"),
                   QStringLiteral("SHARE OR DISCARD"), cropped ? Tint::accent : Tint::danger,
                   QStringLiteral("A video is kept — open its sketch to share or discard it"), Tap::openSketch,
                   capture.kept->owner);
    }
    // The test for a kept video matters here: one whose sketch is on screen falls through the case
    // above, and must still hold the error back.
    if (!capture.kept && capture.lastError && offScreen) {
        return tab(QStringLiteral("VIDEO DIDN'T SAVE"), QStringLiteral("LAST SKETCH"), Tint::danger,
                   QStringLiteral("The last sketch's video didn't save — ") + *capture.lastError +
                       QStringLiteral(". Open the sketch"),
                   Tap::openSketch, capture.owner);
    }
    return std::nullopt;
}

} // namespace sorv
