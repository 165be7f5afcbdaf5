#pragma once

// One recording screen's side of the app's screen video: the export panel's settings and START
// (with the reason of a refused start), the stop, the status card and its buttons, the notice of
// the save to the Videos folder, the chrome while the capture records, and the share sheet of a
// finished video, which opens by itself when this screen's capture yields a file.
//
// The sheets are the screen's: this asks it to present and close "videoConfig" (the export
// panel) and "videoShare" (the share sheet) and is told when either closes. Once the screen is
// left it follows the capture no more: nothing it scheduled runs, and no share sheet opens for a
// video that finishes later. Main thread only.

#include "screens/video/gear_shift_model.h"
#include "screens/video/video_cards.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorv {

class VideoCapture;

class VideoScreenController : public QObject {
    Q_OBJECT
    // The export panel's gear shift: rows UI, MIC and SAVE over videoSettings; its action is START.
    Q_PROPERTY(sorv::GearShiftModel* gearShift READ gearShiftObject CONSTANT)
    // The export panel's rows by index: UI (0 full, 1 minimal, 2 hidden), MIC, SAVE (1 is ON).
    Q_PROPERTY(QVariantList videoSettings READ videoSettings NOTIFY videoSettingsChanged)
    Q_PROPERTY(QString panelLine READ panelLine NOTIFY panelLineChanged)
    Q_PROPERTY(bool panelLineDanger READ panelLineDanger NOTIFY panelLineChanged)
    // The capture is this sketch's; it records; its stop is under way; any capture is busy.
    Q_PROPERTY(bool ownsCapture READ ownsCapture NOTIFY captureChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY captureChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY captureChanged)
    Q_PROPERTY(bool captureBusy READ captureBusy NOTIFY captureChanged)
    // The status card: "processing", "kept", "error" or "" (none).
    Q_PROPERTY(bool cardShown READ cardShown NOTIFY cardChanged)
    Q_PROPERTY(QString cardForm READ cardForm NOTIFY cardChanged)
    Q_PROPERTY(QString cardTitle READ cardTitle NOTIFY cardChanged)
    Q_PROPERTY(bool cardTitleDanger READ cardTitleDanger NOTIFY cardChanged)
    Q_PROPERTY(QString cardPercent READ cardPercent NOTIFY cardChanged)
    // The work bar's fill, undefined while it runs without one.
    Q_PROPERTY(QVariant cardBarFraction READ cardBarFraction NOTIFY cardChanged)
    Q_PROPERTY(QString cardLine READ cardLine NOTIFY cardChanged)
    Q_PROPERTY(QString cardShareLabel READ cardShareLabel NOTIFY cardChanged)
    Q_PROPERTY(QString cardDismissLabel READ cardDismissLabel NOTIFY cardChanged)
    // The notice tab over the share sheet.
    Q_PROPERTY(bool noticeShown READ noticeShown NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeKicker READ noticeKicker NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeLine READ noticeLine NOTIFY noticeChanged)
    Q_PROPERTY(bool noticeDanger READ noticeDanger NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeAccessibleLabel READ noticeAccessibleLabel NOTIFY noticeChanged)
    // The chrome: "full", "minimal" or "none" for the bottom.
    Q_PROPERTY(bool navigationBarShown READ navigationBarShown NOTIFY chromeChanged)
    Q_PROPERTY(QString bottomChrome READ bottomChrome NOTIFY chromeChanged)
    Q_PROPERTY(bool stopControlShown READ stopControlShown NOTIFY chromeChanged)
    // The zen setting, which the bottom chrome follows outside a capture.
    Q_PROPERTY(bool minimalUI READ minimalUI WRITE setMinimalUI NOTIFY chromeChanged)
    // The files of the video share sheet; empty while it is down.
    Q_PROPERTY(QList<QUrl> videoShareUrls READ videoShareUrls NOTIFY videoShareChanged)
    // The sketch's title, which a saved copy of the video or of its audio is offered under.
    Q_PROPERTY(QString shareTitle READ shareTitle NOTIFY videoShareChanged)
    // The window's size in points: a stop keeps all of it.
    Q_PROPERTY(QSizeF windowSize READ windowSize WRITE setWindowSize NOTIFY windowSizeChanged)

public:
    static constexpr std::chrono::milliseconds kHandOver{350};
    static constexpr const char* kPanelSheet = "videoConfig";
    static constexpr const char* kShareSheet = "videoShare";

    struct Services {
        VideoCapture* capture = nullptr; // the app's one; outlives the controller
        // Runs `action` on the main thread after `delay`, unless the screen has been left.
        std::function<void(std::chrono::milliseconds delay, std::function<void()> action)> after;
        // Presents the screen's sheet of that name (closing the one up), or closes it if it is up.
        std::function<void(const QString& sheet)> present;
        std::function<void(const QString& sheet)> close;
        // Shows the Videos folder in the file manager (a notice that couldn't write there).
        std::function<void()> showVideosFolder;
        // The soft impact and the selection tick of the panel's gear shift.
        std::function<void()> softImpact;
        std::function<void()> selection;
        // The event log; perfLog when unset.
        std::function<void(std::string_view event, const std::string& detail)> log;
    };

    VideoScreenController(const QUuid& sketch, Services services, QObject* parent = nullptr);
    ~VideoScreenController() override;

    QVariantList videoSettings() const;
    GearShiftModel& gearShift() { return gearShift_; }
    const std::array<int, 3>& settings() const { return settings_; }
    QString panelLine() const { return videoPanelLine(startError_).text; }
    bool panelLineDanger() const { return startError_.has_value(); }
    const std::optional<QString>& startError() const { return startError_; }
    bool ownsCapture() const;
    bool isRecording() const;
    bool isProcessing() const;
    bool captureBusy() const;
    bool cardShown() const { return cardShown_; }
    QString cardForm() const;
    QString cardTitle() const { return card_.title; }
    bool cardTitleDanger() const { return card_.titleDanger; }
    QString cardPercent() const { return card_.percent; }
    QVariant cardBarFraction() const { return card_.barFraction ? QVariant(*card_.barFraction) : QVariant(); }
    QString cardLine() const { return card_.line; }
    QString cardShareLabel() const { return card_.shareLabel; }
    QString cardDismissLabel() const { return card_.dismissLabel; }
    const VideoCard& card() const { return card_; }
    bool noticeShown() const { return notice_.has_value(); }
    QString noticeKicker() const { return notice_ ? notice_->kicker : QString(); }
    QString noticeLine() const { return notice_ ? notice_->line : QString(); }
    bool noticeDanger() const { return notice_ && notice_->danger; }
    QString noticeAccessibleLabel() const { return notice_ ? notice_->accessibleLabel : QString(); }
    const VideoChrome& chrome() const { return chrome_; }
    bool navigationBarShown() const { return chrome_.navigationBar; }
    QString bottomChrome() const;
    bool stopControlShown() const { return chrome_.stopControl; }
    bool minimalUI() const { return minimalUI_; }
    void setMinimalUI(bool minimal);
    QList<QUrl> videoShareUrls() const { return shareUrls_; }
    QString shareTitle() const;
    QSizeF windowSize() const { return windowSize_; }
    void setWindowSize(const QSizeF& size);

    // "→ VIDEO" of the share targets and EXPORT VIDEO of the settings: the old reason goes, and
    // the panel opens once the sheet in front of it has gone.
    Q_INVOKABLE void openExportPanel();
    // A step of the panel's gear shift.
    Q_INVOKABLE void setVideoSetting(int row, int value);
    // START: the panel closes and the capture starts for this sketch; a refusal brings the panel
    // back with its reason.
    Q_INVOKABLE void start();
    // The stop controls, and leaving the sketch while its capture records.
    Q_INVOKABLE void stopForExit();
    // The card's buttons: SHARE; DISCARD or CLOSE.
    Q_INVOKABLE void share();
    Q_INVOKABLE void dismissCard();
    // A tap on the notice tab.
    Q_INVOKABLE void tapNotice();
    // The share sheet saved a copy: it closes, reporting a completed share.
    Q_INVOKABLE void shareCompleted();
    // The share sheet gave its file's path to the desktop: the file stays when the sheet closes.
    Q_INVOKABLE void shareHandedOut();
    // The screen closed one of its sheets, however that came about.
    void sheetClosed(const QString& sheet);
    // The screen is being left.
    void screenLeft();

signals:
    void videoSettingsChanged();
    void panelLineChanged();
    void captureChanged();
    void cardChanged();
    void noticeChanged();
    void chromeChanged();
    void videoShareChanged();
    void windowSizeChanged();

private:
    GearShiftModel* gearShiftObject() { return &gearShift_; }
    void refresh();
    void exportedPathChanged();
    void setStartError(std::optional<QString> error);
    void openShare(const QString& path);
    void finishShare(bool completed);
    void log(std::string_view event, const std::string& detail) const;

    QUuid sketch_;
    Services services_;
    QPointer<VideoCapture> capture_;
    std::array<int, 3> settings_{0, 0, 1};
    GearShiftModel gearShift_;
    std::optional<QString> startError_;
    bool cardShown_ = false;
    VideoCard card_;
    std::optional<VideoNoticeTab> notice_;
    VideoChrome chrome_;
    bool minimalUI_ = true;
    bool owns_ = false;
    bool recording_ = false;
    bool processing_ = false;
    bool busy_ = false;
    QList<QUrl> shareUrls_;
    // The video the sheet shares (the sheet may show another name of it).
    QString shareSource_;
    bool shareCompleted_ = false;
    bool shareHandedOut_ = false;
    QSizeF windowSize_;
    bool left_ = false;
};

} // namespace sorv
