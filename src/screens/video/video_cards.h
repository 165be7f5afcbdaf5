#pragma once

// What the recording screen shows of the app's screen video, derived from the capture's observed
// state: the status card (processing, kept, error) with its texts and buttons, the notice tab
// over the video share sheet, the export panel's line and the chrome while a capture records.
// Pure functions of plain values, so every state is a table case.

#include "kit/pullout_tabs.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace sorv {

struct VideoCard {
    enum class Form { none, processing, kept, error };

    Form form = Form::none;
    QString title;
    bool titleDanger = false;
    // Processing: the whole percentage ("45%"), empty while the capture holds no progress.
    QString percent;
    // Processing: the work bar; no fraction draws it running.
    std::optional<double> barFraction;
    // Kept and error: the explanation under the title.
    QString line;
    // Kept: "SHARE" or "SHARE UNCROPPED"; empty on the other forms.
    QString shareLabel;
    // Kept: "DISCARD"; error: "CLOSE".
    QString dismissLabel;

    friend bool operator==(const VideoCard&, const VideoCard&) = default;
};

// The card for the capture's state: processing, else the kept video, else the last error.
VideoCard videoCard(const VideoState& capture);

// The status stack holds the card while this screen owns the capture and something is under
// way or held, and while the kept video is this sketch's.
bool showsVideoCard(const VideoState& capture, const QUuid& sketch);

// The notice tab drawn over the video share sheet.
struct VideoNoticeTab {
    QString kicker;
    QString line;
    bool danger = false;
    QString accessibleLabel;

    friend bool operator==(const VideoNoticeTab&, const VideoNoticeTab&) = default;
};
std::optional<VideoNoticeTab> videoNoticeTab(const std::optional<VideoState::Notice>& notice);

// The line under the export panel's gear shift: the reason of a refused start, else the caption.
struct VideoPanelLine {
    QString text;
    bool danger = false;

    friend bool operator==(const VideoPanelLine&, const VideoPanelLine&) = default;
};
VideoPanelLine videoPanelLine(const std::optional<QString>& startError);

// The screen's chrome: while its own capture records, the panel's UI row decides; otherwise the
// navigation bar shows and the bottom chrome follows the zen setting. It comes back the moment
// the stop begins.
struct VideoChrome {
    enum class Bottom { full, minimal, none };

    bool navigationBar = true;
    Bottom bottom = Bottom::full;
    // The red stop control at the canvas corner while the screen's capture records (the top
    // bar's own trailing items follow the same state).
    bool stopControl = false;

    friend bool operator==(const VideoChrome&, const VideoChrome&) = default;
};
VideoChrome videoChrome(bool ownsCapture, bool isRecording, int uiSetting, bool minimalUI);

} // namespace sorv
