/*
 * Turns taps, host reports and poster signals into sheet flags and one render handle. The audio
 * share sheet goes through setExportShare and the others through setSheet; both announce
 * sheetsChanged before asking the host by name. A post runs from openPostSheet through
 * startSocialPost and PostMediaRender to the poster, whose signals come back to
 * posterNoticeChanged and posterStageChanged. The sketch's id, read afresh from the session,
 * decides whether the poster's state concerns this controller. Code here that lowers the compose
 * flag must settle the post itself, because sheetClosed then finds the flag down and skips that
 * step.
 */
#include "screens/share/share_controller.h"

#include "platform/base/clock_text.h"
#include "screens/share/compose_texts.h"
#include "screens/share/post_media_render.h"
#include "screens/share/sketch_audio_share.h"
#include "session/recording_session.h"
#include "social/qx_social_config.h"
#include "social/qx_social_credentials.h"
#include "social/social_poster.h"

#include <QDir>
#include <QVariantMap>

namespace sorv {

ShareController::ShareController(RecordingSession& session, SorvStore& store, SocialPoster& poster, SorvTweaks& tweaks,
                                 ShareServices services, QObject* parent)
    : QObject(parent), session_(session), store_(store), poster_(poster), tweaks_(tweaks),
      services_(services.completed())
{
    audio_ = new SketchAudioShare(session_, store_, services_, this);
    connect(&session_, &RecordingSession::sketchChanged, this, &ShareController::sketchChanged);
    connect(&poster_, &SocialPoster::stageChanged, this, &ShareController::posterStageChanged);
    // A change of owner only makes QML read the stage again; the sign-in check hangs on
    // stageChanged alone.
    connect(&poster_, &SocialPoster::ownerChanged, this, &ShareController::stageChanged);
    // The notice and its owner change one after the other; either may complete a posted notice
    // of this sketch.
    connect(&poster_, &SocialPoster::noticeChanged, this, &ShareController::posterNoticeChanged);
    connect(&poster_, &SocialPoster::noticeOwnerChanged, this, &ShareController::posterNoticeChanged);
    connect(&poster_, &SocialPoster::draftsChanged, this, &ShareController::captionChanged);
    connect(&poster_, &SocialPoster::reopenTickChanged, this, &ShareController::reopenSocialPost);
}

ShareController::~ShareController()
{
    // A render nobody can close any more would hold the poster for good.
    if (postTask_ && !postTask_->handedOff()) {
        // The render is stopped before the poster is released. One already handed off is left
        // alone, since the poster then has its folder.
        postTask_->cancel();
        poster_.cancel(id());
    }
    if (showSocialCompose_ && poster_.composeFor() == id())
        poster_.setComposeFor(std::nullopt);
}

void ShareController::screenLeft()
{
    // Only a post still rendering is stopped here; in any other stage it stays with the poster
    // after the screen has gone.
    if (poster_.owner() == id() && poster_.stage().kind == SocialPostStage::Case::rendering) {
        if (postTask_)
            postTask_->cancel();
        setPostTask(nullptr);
        poster_.cancel(id());
    }
    if (poster_.composeFor() == id())
        poster_.setComposeFor(std::nullopt);
}

QUuid ShareController::id() const
{
    return session_.sketch().id;
}

// ---- Sheets ----

void ShareController::setSheet(bool& flag, bool shown, const QString& name)
{
    // Setting a flag to the value it has does nothing, so a sheet is not presented twice and a
    // late sheetClosed for a lowered sheet sends no second dismissal.
    if (flag == shown)
        return;
    flag = shown;
    // The poster learns of the compose sheet before any signal goes out, so listeners already find
    // composeFor matching the flag.
    if (name == QLatin1String("compose"))
        poster_.setComposeFor(shown ? std::optional<QUuid>(id()) : std::nullopt);
    // The account may differ between showings, so accountLine and aboutLine are read again on both
    // opening and closing.
    if (name == QLatin1String("compose") || name == QLatin1String("signIn"))
        emit accountChanged();
    emit sheetsChanged();
    if (shown)
        emit presentRequested(name);
    else if (!closingFromHost_)
        emit dismissRequested(name);
}

void ShareController::setShowShareTargets(bool shown)
{
    setSheet(showShareTargets_, shown, QStringLiteral("shareTargets"));
}

void ShareController::setShowVindleInstallPrompt(bool shown)
{
    setSheet(showVindleInstallPrompt_, shown, QStringLiteral("vindleInstall"));
}

void ShareController::setExportShare(std::optional<QList<QUrl>> urls, const QString& note)
{
    // There is no early return as in setSheet: sharing again while a sheet is up replaces the
    // files and gives a new id, which tells QML it is a new request. Closing clears the id and the
    // note.
    const bool shown = urls.has_value();
    exportShare_ = std::move(urls);
    exportShareNote_ = shown ? note : QString();
    exportShareId_ = shown ? QUuid::createUuid() : QUuid();
    emit sheetsChanged();
    if (shown)
        emit presentRequested(QStringLiteral("exportShare"));
    else if (!closingFromHost_)
        emit dismissRequested(QStringLiteral("exportShare"));
}

QVariant ShareController::exportShareValue() const
{
    // An invalid QVariant reaches QML as undefined.
    if (!exportShare_)
        return {};
    QVariantList urls;
    for (const QUrl& url : *exportShare_)
        urls.append(url);
    return QVariantMap{{QStringLiteral("id"), exportShareId_.toString(QUuid::WithoutBraces)},
                       {QStringLiteral("urls"), urls},
                       {QStringLiteral("note"), exportShareNote_}};
}

void ShareController::setSignInReason(const QString& reason)
{
    if (signInReason_ == reason)
        return;
    signInReason_ = reason;
    emit sheetsChanged();
}

void ShareController::sheetClosed(const QString& name)
{
    // While this is set, lowering a flag emits sheetsChanged but no dismissRequested, as the host
    // has already closed the sheet. It must be reset at the end, or later closings started here
    // would never reach the host.
    closingFromHost_ = true;
    if (name == QLatin1String("shareTargets")) {
        setSheet(showShareTargets_, false, name);
    } else if (name == QLatin1String("signIn")) {
        setSheet(showSocialSignIn_, false, name);
        setSignInReason(QString());
    } else if (name == QLatin1String("compose")) {
        // When the controller lowered the flag itself, the post is already settled; running
        // composeSheetDismissed again could cancel or clear a post begun since.
        if (showSocialCompose_) {
            setSheet(showSocialCompose_, false, name);
            composeSheetDismissed();
        }
    } else if (name == QLatin1String("exportShare")) {
        if (exportShare_)
            setExportShare(std::nullopt);
    } else if (name == QLatin1String("vindleInstall")) {
        setSheet(showVindleInstallPrompt_, false, name);
    }
    closingFromHost_ = false;
}

void ShareController::afterHandOver(std::function<void()> action)
{
    // The QPointer is tested before the action runs, so actions passed here may capture a plain
    // `this`.
    services_.after(kHandOver, [self = QPointer<ShareController>(this), action = std::move(action)] {
        if (self)
            action();
    });
}

// ---- Share targets ----

bool ShareController::hasAudio() const
{
    return session_.sketch().lengthSamples != 0;
}

void ShareController::openShareTargets()
{
    // The check is repeated at each opening, so an app installed since the last time is noticed;
    // the signal goes out before the sheet is presented.
    const bool installed = audio_->vindleInstalled();
    if (installed != vindleInstalled_) {
        vindleInstalled_ = installed;
        emit vindleInstalledChanged();
    }
    setShowShareTargets(true);
}

void ShareController::pickVindle()
{
    if (!audio_->vindleInstalled()) {
        setShowVindleInstallPrompt(true);
        return;
    }
    // The first callback is the fallback: it gets the audio file and a reason, and shares a copy
    // through the ordinary share sheet. A reason of "disk full" gives the note "Not sent to
    // Vindle: disk full"; an empty one gives no note. The second callback raises the install
    // prompt.
    audio_->sendToVindle({[this](const QString& wav, const QString& why) {
                              // The share sheet in its place says why, when something went wrong.
                              const QString note =
                                  why.isEmpty() ? QString() : QStringLiteral("Not sent to Vindle: ") + why;
                              audio_->handOut(wav, [self = QPointer<ShareController>(this), note](auto copy) {
                                  if (self && copy)
                                      self->setExportShare(QList<QUrl>{QUrl::fromLocalFile(*copy)}, note);
                              });
                          },
                          [this] { setShowVindleInstallPrompt(true); }});
}

void ShareController::pickVideo()
{
    emit videoPanelRequested();
}

void ShareController::pickPost()
{
    // The wait lets the share-targets sheet close first; whether sign-in or compose follows is
    // decided after it, from the handle saved at that moment.
    afterHandOver([this] { openPostSheet(); });
}

void ShareController::pickSystemShare()
{
    shareSketchAudio();
}

void ShareController::shareSketchAudio()
{
    // Three waits follow one another: preparing the file, copying it out, then the hand-over. A
    // missing file or copy, or a controller gone meanwhile, ends the chain without a sheet.
    audio_->prepare([self = QPointer<ShareController>(this)](std::optional<QString> file) {
        if (!self || !file)
            return;
        self->audio_->handOut(*file, [self](std::optional<QString> copy) {
            if (!self || !copy)
                return;
            const QUrl url = QUrl::fromLocalFile(*copy);
            self->afterHandOver([self, url] { self->setExportShare(QList<QUrl>{url}); });
        });
    });
}

// ---- Posting ----

void ShareController::openPostSheet()
{
    if (QXSocial::savedHandle())
        setSheet(showSocialCompose_, true, QStringLiteral("compose"));
    else
        setSheet(showSocialSignIn_, true, QStringLiteral("signIn"));
}

void ShareController::signedIn()
{
    // With this false, lowering the sign-in flag does send dismissRequested, so the host takes
    // that sheet down before compose is raised 350 ms later.
    closingFromHost_ = false;
    setSheet(showSocialSignIn_, false, QStringLiteral("signIn"));
    setSignInReason(QString());
    afterHandOver([this] { setSheet(showSocialCompose_, true, QStringLiteral("compose")); });
}

void ShareController::signOut()
{
    QXSocial::signOut();
    emit accountChanged();
    if (showSocialCompose_) {
        // The host's later sheetClosed will find the flag down, so the post is settled right here.
        setSheet(showSocialCompose_, false, QStringLiteral("compose"));
        composeSheetDismissed();
    }
}

void ShareController::setPostTask(PostMediaRender* task)
{
    if (postTask_ == task)
        return;
    postTask_ = task;
    emit postInFlightChanged();
}

void ShareController::startSocialPost(const QString& caption)
{
    // The poster is shared, so it has to accept this sketch before anything is created; a refusal
    // leaves the running post and its handle untouched.
    if (!poster_.begin(id()))
        return;
    // A new UUID for each attempt keeps a retry out of the folder of an earlier render that may
    // still be encoding.
    const QString folder =
        QDir(services_.temporaryFolder).filePath("sorv-post-" + QUuid::createUuid().toString(QUuid::WithoutBraces));
    auto* task = new PostMediaRender(session_, *audio_, poster_, tweaks_, services_, folder, caption, this);
    // The comparison matters when an older render is released late: it must not clear the handle
    // of the post that replaced it.
    connect(task, &PostMediaRender::released, this, [this, task] {
        if (postTask_ == task)
            setPostTask(nullptr);
    });
    connect(task, &PostMediaRender::finished, task, &QObject::deleteLater);
    // A later post replaces the handle without cancelling the earlier render.
    setPostTask(task);
    // Started last, so that a render ending at once still finds both connections and the handle in
    // place.
    task->start();
}

void ShareController::composeSheetDismissed()
{
    // Closing the sheet acts only on this sketch's post: a render is cancelled, a failure is
    // cleared, and other stages, such as an upload, carry on.
    if (poster_.owner() != id())
        return;
    switch (poster_.stage().kind) {
    case SocialPostStage::Case::rendering:
        if (postTask_)
            postTask_->cancel();
        setPostTask(nullptr);
        poster_.cancel(id());
        break;
    case SocialPostStage::Case::failed:
        poster_.clearFailure(id());
        break;
    default:
        break;
    }
}

void ShareController::posterNoticeChanged()
{
    // A posted notice for this sketch closes its compose sheet. Both notice signals lead here, and
    // the lowered flag makes a second call do nothing.
    const auto& notice = poster_.notice();
    if (notice && notice->kind == SocialPostNotice::Case::posted && poster_.noticeOwner() == id() &&
        showSocialCompose_) {
        setSheet(showSocialCompose_, false, QStringLiteral("compose"));
        composeSheetDismissed();
    }
}

void ShareController::posterStageChanged()
{
    emit stageChanged();
    // Looked at once the poster has finished its own step: a failure it reports while the
    // compose sheet is open must find that sheet still open, or it would also raise a notice.
    QMetaObject::invokeMethod(this, &ShareController::handOverFailureToSignIn, Qt::QueuedConnection);
}

void ShareController::handOverFailureToSignIn()
{
    // This is a copy, because clearFailure below changes the poster's stage while the message is
    // still needed as the sign-in reason.
    const SocialPostStage stage = poster_.stage();
    if (stage.kind != SocialPostStage::Case::failed || poster_.owner() != id() || !poster_.needsSignIn() ||
        !showSocialCompose_)
        return;
    poster_.clearFailure(id());
    setSignInReason(stage.message);
    setSheet(showSocialCompose_, false, QStringLiteral("compose"));
    afterHandOver([this] { setSheet(showSocialSignIn_, true, QStringLiteral("signIn")); });
}

void ShareController::reopenSocialPost()
{
    // The request is consumed before the stage is checked, so one that no longer matches a failed
    // post is used up rather than kept for later.
    if (!poster_.consumeReopen(id()))
        return;
    if (poster_.stage().kind != SocialPostStage::Case::failed || poster_.owner() != id())
        return;
    if (poster_.needsSignIn()) {
        // The message is saved before clearFailure. In the other branch the failure stays, so the
        // compose sheet can show it with its retry.
        const QString message = poster_.stage().message;
        poster_.clearFailure(id());
        setSignInReason(message);
        setSheet(showSocialSignIn_, true, QStringLiteral("signIn"));
    } else {
        setSheet(showSocialCompose_, true, QStringLiteral("compose"));
    }
}

// ---- Compose sheet ----

QString ShareController::sketchLine() const
{
    const SorvRecording& sketch = session_.sketch();
    return ComposeTexts::sketchLine(sketch.displayName(), minutesSecondsText(sketch.duration()));
}

QString ShareController::accountLine() const
{
    return ComposeTexts::accountLine(QXSocial::savedHandle());
}

QString ShareController::aboutLine() const
{
    return ComposeTexts::aboutLine(!QXSocial::site().isEmpty());
}

QString ShareController::caption() const
{
    return poster_.draftFor(id());
}

void ShareController::setCaption(const QString& text)
{
    // Text equal to the draft is not written back, which stops a field that follows captionChanged
    // from setting the draft again.
    if (text == caption())
        return;
    poster_.setDraft(text, id());
}

SocialPostStage ShareController::stage() const
{
    // The stage is asked for by sketch, so the compose texts built from it do not simply mirror
    // whatever post the poster holds.
    return poster_.stageFor(id());
}

QString ShareController::stageName() const
{
    return ComposeTexts::stageName(stage());
}

bool ShareController::isWorking() const
{
    return ComposeTexts::isWorking(stage());
}

QString ShareController::statusLine() const
{
    return ComposeTexts::statusLine(stage());
}

QString ShareController::statusHint() const
{
    return ComposeTexts::statusHint(stage());
}

QString ShareController::failureLine() const
{
    return ComposeTexts::failureLine(stage());
}

QString ShareController::postLabel() const
{
    return ComposeTexts::postLabel(stage());
}

} // namespace sorv
