/*
 * Maps plain capture values to the texts and flags the screen draws, keeping no state between
 * calls. `videoCard` picks one form by precedence and leaves the longer ones to two helpers, while
 * `showsVideoCard` decides separately whether a given sketch displays it. The notice, the panel
 * line and the chrome are worked out independently of the card.
 */
#include "screens/video/video_cards.h"

#include <cmath>

namespace sorv {

namespace {

VideoCard processingCard(const VideoState& capture)
{
    VideoCard card;
    card.form = VideoCard::Form::processing;
    // Saving to the folder wins over progress; without either the capture is still stopping, and a
    // progress value alone means cropping.
    if (capture.savingToFolder)
        card.title = QStringLiteral("SAVING TO VIDEOS…");
    else if (!capture.progress)
        card.title = QStringLiteral("STOPPING CAPTURE…");
    else
        card.title = QStringLiteral("CROPPING VIDEO…");
    if (capture.progress) {
        // The fraction is dropped: 0.456 reads 45%, and 100% only once the crop is whole.
        const double whole = std::trunc(*capture.progress * 100.0);
        // A NaN or infinite value reads 0%, since casting it to an integer would be undefined.
        card.percent = QString::number(static_cast<long long>(std::isfinite(whole) ? whole : 0)) + QLatin1Char('%');
    }
    card.barFraction = capture.progress;
    return card;
}

// `capture.kept` must hold a value; `videoCard` checks that before calling.
VideoCard keptCard(const VideoState& capture)
{
    VideoCard card;
    card.form = VideoCard::Form::kept;
    const bool cropped = capture.kept->cropped;
    card.title = cropped ? QStringLiteral("VIDEO READY") : QStringLiteral("VIDEO NOT CROPPED");
    card.titleDanger = !cropped;
    if (cropped)
        card.line = QStringLiteral("it isn't in videos — kept until you share or discard it.");
    else
        card.line = capture.lastError.value_or(QStringLiteral("the crop didn't finish")) +
                    QStringLiteral(" — the full-window recording is kept.");
    card.shareLabel = cropped ? QStringLiteral("SHARE") : QStringLiteral("SHARE UNCROPPED");
    card.dismissLabel = QStringLiteral("DISCARD");
    return card;
}

} // namespace

// The order matters when several hold at once: a kept video with an error gives the kept card,
// where an uncropped video shows that error as its reason.
VideoCard videoCard(const VideoState& capture)
{
    if (capture.isProcessing)
        return processingCard(capture);
    if (capture.kept)
        return keptCard(capture);
    if (capture.lastError) {
        VideoCard card;
        card.form = VideoCard::Form::error;
        card.title = QStringLiteral("VIDEO DIDN'T SAVE");
        card.titleDanger = true;
        card.line = *capture.lastError;
        card.dismissLabel = QStringLiteral("CLOSE");
        return card;
    }
    return {};
}

bool showsVideoCard(const VideoState& capture, const QUuid& sketch)
{
    const bool owns = capture.owner && *capture.owner == sketch;
    if (owns && (capture.isProcessing || capture.kept || capture.lastError))
        return true;
    // A kept video still counts for its own sketch when the capture's owner is unset or is another
    // sketch.
    return capture.kept && capture.kept->owner == sketch;
}

std::optional<VideoNoticeTab> videoNoticeTab(const std::optional<VideoState::Notice>& notice)
{
    if (!notice)
        return std::nullopt;
    VideoNoticeTab tab;
    tab.kicker = notice->saved ? QStringLiteral("VIDEO") : QStringLiteral("NOT SAVED");
    tab.line = notice->line;
    tab.danger = !notice->saved;
    tab.accessibleLabel = notice->saved ? QStringLiteral("Video saved to the Videos folder")
                                        : QStringLiteral("Video not saved: ") + notice->line.toLower();
    return tab;
}

VideoPanelLine videoPanelLine(const std::optional<QString>& startError)
{
    if (startError)
        return {QStringLiteral("DIDN'T START — ") + *startError, true};
    return {QStringLiteral("recording starts the moment you hit START — the red status indicator shows while "
                           "capturing"),
            false};
}

VideoChrome videoChrome(bool ownsCapture, bool isRecording, int uiSetting, bool minimalUI)
{
    VideoChrome chrome;
    const bool recording = ownsCapture && isRecording;
    chrome.stopControl = recording;
    // Setting 0 keeps the ordinary chrome even while recording. Setting 2 removes the bottom
    // chrome, any other nonzero value leaves the minimal one, and both hide the navigation bar
    // whatever `minimalUI` says.
    if (recording && uiSetting != 0) {
        chrome.navigationBar = false;
        chrome.bottom = uiSetting == 2 ? VideoChrome::Bottom::none : VideoChrome::Bottom::minimal;
        return chrome;
    }
    chrome.bottom = minimalUI ? VideoChrome::Bottom::minimal : VideoChrome::Bottom::full;
    return chrome;
}

} // namespace sorv
