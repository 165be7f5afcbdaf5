#pragma once

// The recording screen's ways out: the share-targets sheet and its four rows, the sign-in and
// compose sheets of a post and the hand-overs between them, the share sheet of a sketch's audio,
// the sibling app's install prompt, and the poster's changes that open, close and reopen these
// sheets. The post's render runs here too, so closing the compose sheet can cancel it.
//
// Main thread. Each sheet is a flag; raising one asks the screen's sheet host to present it
// (presentRequested), lowering one from here asks it to close (dismissRequested), and the host
// reports every closing through sheetClosed. A second sheet follows the first after the 0.35 s
// hand-over; a hand-over still pending when the screen goes is dropped.

#include "screens/share/share_services.h"
#include "social/social_post_stage.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace sorv {

class PostMediaRender;
class RecordingSession;
class SketchAudioShare;
class SocialPoster;
class SorvStore;
class SorvTweaks;

class ShareController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showShareTargets READ showShareTargets WRITE setShowShareTargets NOTIFY sheetsChanged)
    Q_PROPERTY(bool showSocialSignIn READ showSocialSignIn NOTIFY sheetsChanged)
    Q_PROPERTY(bool showSocialCompose READ showSocialCompose NOTIFY sheetsChanged)
    Q_PROPERTY(
        bool showVindleInstallPrompt READ showVindleInstallPrompt WRITE setShowVindleInstallPrompt NOTIFY sheetsChanged)
    Q_PROPERTY(QString signInReason READ signInReason NOTIFY sheetsChanged)
    // {id, urls} of the share sheet on show, undefined when none.
    Q_PROPERTY(QVariant exportShare READ exportShareValue NOTIFY sheetsChanged)
    Q_PROPERTY(bool hasAudio READ hasAudio NOTIFY sketchChanged)
    Q_PROPERTY(bool vindleInstalled READ vindleInstalled NOTIFY vindleInstalledChanged)
    Q_PROPERTY(bool postInFlight READ postInFlight NOTIFY postInFlightChanged)
    // The install prompt's words. There is no store to send the user to here, so it has only its
    // "Not Now" button.
    Q_PROPERTY(QString installPromptTitle READ installPromptTitle CONSTANT)
    Q_PROPERTY(QString installPromptMessage READ installPromptMessage CONSTANT)
    // The compose sheet.
    Q_PROPERTY(QString sketchLine READ sketchLine NOTIFY sketchChanged)
    Q_PROPERTY(QString accountLine READ accountLine NOTIFY accountChanged)
    // What the post holds and what the feed shows of it, read again each time the sheet opens.
    Q_PROPERTY(QString aboutLine READ aboutLine NOTIFY accountChanged)
    Q_PROPERTY(QString caption READ caption WRITE setCaption NOTIFY captionChanged)
    Q_PROPERTY(QString stage READ stageName NOTIFY stageChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY stageChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY stageChanged)
    Q_PROPERTY(QString statusHint READ statusHint NOTIFY stageChanged)
    Q_PROPERTY(QString failureLine READ failureLine NOTIFY stageChanged)
    Q_PROPERTY(QString postLabel READ postLabel NOTIFY stageChanged)

public:
    static constexpr std::chrono::milliseconds kHandOver{350};

    // Everything passed in outlives the controller (the screen owns the session; the app the rest).
    ShareController(RecordingSession& session, SorvStore& store, SocialPoster& poster, SorvTweaks& tweaks,
                    ShareServices services, QObject* parent = nullptr);
    ~ShareController() override;

    bool showShareTargets() const { return showShareTargets_; }
    void setShowShareTargets(bool shown);
    bool showSocialSignIn() const { return showSocialSignIn_; }
    bool showSocialCompose() const { return showSocialCompose_; }
    bool showVindleInstallPrompt() const { return showVindleInstallPrompt_; }
    void setShowVindleInstallPrompt(bool shown);
    QString signInReason() const { return signInReason_; }
    const std::optional<QList<QUrl>>& exportShare() const { return exportShare_; }
    QVariant exportShareValue() const;
    bool hasAudio() const;
    bool vindleInstalled() const { return vindleInstalled_; }
    bool postInFlight() const { return !postTask_.isNull(); }

    static QString installPromptTitle() { return QStringLiteral("Requires the Vindle app"); }
    static QString installPromptMessage()
    {
        return QStringLiteral("Send-to-Vindle hands the take into Vindle's active bank, one click. Install Vindle to "
                              "enable it.");
    }

    QString sketchLine() const;
    QString accountLine() const;
    QString aboutLine() const;
    QString caption() const;
    void setCaption(const QString& text);
    SocialPostStage stage() const;
    QString stageName() const;
    bool isWorking() const;
    QString statusLine() const;
    QString statusHint() const;
    QString failureLine() const;
    QString postLabel() const;

    SketchAudioShare& audio() { return *audio_; }

    // The screen's share button: asks whether the sibling app is there, then shows the sheet.
    Q_INVOKABLE void openShareTargets();
    // The rows of the share-targets sheet.
    Q_INVOKABLE void pickVindle();
    Q_INVOKABLE void pickVideo();
    Q_INVOKABLE void pickPost();
    Q_INVOKABLE void pickSystemShare();
    // The compose sheet's POST and RETRY.
    Q_INVOKABLE void startSocialPost(const QString& caption);
    // The sign-in sheet signed in (and asked to close).
    Q_INVOKABLE void signedIn();
    // The compose sheet's SIGN OUT.
    Q_INVOKABLE void signOut();
    // The host closed a sheet: "shareTargets", "signIn", "compose", "exportShare".
    Q_INVOKABLE void sheetClosed(const QString& name);
    // Reopens a failed post of this sketch (the screen calls it when it appears).
    Q_INVOKABLE void reopenSocialPost();
    // The screen is left: a render of this sketch's post is cancelled and the poster freed, and
    // the compose target let go when it is this sketch.
    void screenLeft();

signals:
    void sheetsChanged();
    void sketchChanged();
    void vindleInstalledChanged();
    void postInFlightChanged();
    void accountChanged();
    void captionChanged();
    void stageChanged();
    void presentRequested(const QString& name);
    // "→ VIDEO": the screen's video side opens its export panel.
    void videoPanelRequested();
    void dismissRequested(const QString& name);

private:
    void afterHandOver(std::function<void()> action);
    void openPostSheet();
    void shareSketchAudio();
    void composeSheetDismissed();
    void setSheet(bool& flag, bool shown, const QString& name);
    // `note`: what went wrong on the way that ended in this sheet, empty for nothing.
    void setExportShare(std::optional<QList<QUrl>> urls, const QString& note = {});
    void setSignInReason(const QString& reason);
    void setPostTask(PostMediaRender* task);
    void posterNoticeChanged();
    void posterStageChanged();
    void handOverFailureToSignIn();
    QUuid id() const;

    RecordingSession& session_;
    SorvStore& store_;
    SocialPoster& poster_;
    SorvTweaks& tweaks_;
    ShareServices services_;
    SketchAudioShare* audio_ = nullptr; // child
    QPointer<PostMediaRender> postTask_;

    bool showShareTargets_ = false;
    bool showSocialSignIn_ = false;
    bool showSocialCompose_ = false;
    bool showVindleInstallPrompt_ = false;
    QString signInReason_;
    std::optional<QList<QUrl>> exportShare_;
    QUuid exportShareId_;
    QString exportShareNote_;
    bool vindleInstalled_ = false;
    // Set while the closing came from the host, so the flag's fall asks nothing back.
    bool closingFromHost_ = false;
};

} // namespace sorv
