#include "kit/pullout_tabs.h"

#include <QStringList>

namespace sorv {

namespace {

PulloutTab tab(QString kicker, QString line, PulloutTab::Tint tint, QString label, PulloutTab::Tap tap,
               std::optional<QUuid> id)
{
    PulloutTab t;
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

QString capitaliseWords(const QString& text)
{
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& w : words) {
        if (!w.isEmpty())
            w = w.left(1).toUpper() + w.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

std::optional<PulloutTab> takeSaveTab(const TakeSaveState& saver, const std::optional<SavedNotice>& saved,
                                      bool showWork)
{
    using Tint = PulloutTab::Tint;
    using Tap = PulloutTab::Tap;
    if (showWork && saver.saving) {
        const auto& s = *saver.saving;
        PulloutTab t =
            tab(QStringLiteral("SAVING TAKE"), s.label, Tint::accent,
                QStringLiteral("Saving take ") + s.label + QStringLiteral(" — open the sketch"), Tap::openSketch, s.id);
        t.hasBar = true;
        t.barFraction = s.fraction;
        return t;
    }
    if (showWork && saver.firstUnsaved) {
        const auto& u = *saver.firstUnsaved;
        return tab(QStringLiteral("NOT SAVED · RETRY"), u.label + QStringLiteral(" — ") + u.reason, Tint::danger,
                   QStringLiteral("Take not saved, ") + u.reason + QStringLiteral(" — retry"), Tap::retrySave, u.id);
    }
    if (saved && !saver.noticeSketchUnsaved) {
        return tab(saved->kicker, saved->label, Tint::accent,
                   capitaliseWords(saved->kicker) + QLatin1Char(' ') + saved->label +
                       QStringLiteral(" — open the sketch"),
                   Tap::openSketch, saved->id);
    }
    if (showWork && saver.firstLost) {
        const auto& l = *saver.firstLost;
        return tab(QStringLiteral("TAKE LOST"), l.label + QStringLiteral(" — ") + l.reason, Tint::danger,
                   QStringLiteral("Take lost, ") + l.label + QStringLiteral(", ") + l.reason +
                       QStringLiteral(" — open the sketch"),
                   Tap::openSketch, l.id);
    }
    return std::nullopt;
}

std::optional<PulloutTab> postTab(const PostState& poster)
{
    using Tint = PulloutTab::Tint;
    using Tap = PulloutTab::Tap;
    if (poster.stage.kind == SocialPostStage::Case::uploading && poster.owner && poster.composeFor != poster.owner) {
        PulloutTab t = tab(QStringLiteral("POSTING"), kPostLine, Tint::accent,
                           QStringLiteral("Posting to #pellimar — open the sketch"), Tap::openSketch, poster.owner);
        t.hasBar = true;
        return t;
    }
    if (poster.notice && poster.notice->kind == SocialPostNotice::Case::posted) {
        PulloutTab t = tab(QStringLiteral("POSTED"), kPostLine, Tint::accent,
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

std::optional<PulloutTab> videoTab(const VideoState& capture, const std::optional<QUuid>& onScreen)
{
    using Tint = PulloutTab::Tint;
    using Tap = PulloutTab::Tap;
    const bool offScreen = capture.owner && capture.owner != onScreen;
    if (capture.isProcessing && offScreen) {
        const bool saving = capture.savingToFolder;
        PulloutTab t =
            tab(saving ? QStringLiteral("SAVING TO VIDEOS") : QStringLiteral("CROPPING VIDEO"),
                QStringLiteral("LAST SKETCH"), Tint::accent,
                saving ? QStringLiteral("Saving the last sketch's video to the Videos folder — open the sketch")
                       : QStringLiteral("Cropping the last sketch's video — open the sketch"),
                Tap::openSketch, capture.owner);
        t.hasBar = true;
        t.barFraction = capture.progress;
        return t;
    }
    if (capture.notice && !capture.noticeCovered) {
        const auto& n = *capture.notice;
        PulloutTab t = tab(n.saved ? QStringLiteral("VIDEO") : QStringLiteral("NOT SAVED"), n.line,
                           n.saved ? Tint::accent : Tint::danger,
                           n.saved ? QStringLiteral("Video saved to the Videos folder")
                                   : QStringLiteral("Video not saved: ") + n.line.toLower(),
                           Tap::dismissVideoNotice, std::nullopt);
        t.opensSettings = n.opensSettings;
        return t;
    }
    if (capture.kept && capture.kept->owner != onScreen) {
        const bool cropped = capture.kept->cropped;
        return tab(cropped ? QStringLiteral("VIDEO KEPT") : QStringLiteral("VIDEO NOT CROPPED"),
                   QStringLiteral("SHARE OR DISCARD"), cropped ? Tint::accent : Tint::danger,
                   QStringLiteral("A video is kept — open its sketch to share or discard it"), Tap::openSketch,
                   capture.kept->owner);
    }
    if (!capture.kept && capture.lastError && offScreen) {
        return tab(QStringLiteral("VIDEO DIDN'T SAVE"), QStringLiteral("LAST SKETCH"), Tint::danger,
                   QStringLiteral("The last sketch's video didn't save — ") + *capture.lastError +
                       QStringLiteral(". Open the sketch"),
                   Tap::openSketch, capture.owner);
    }
    return std::nullopt;
}

} // namespace sorv
