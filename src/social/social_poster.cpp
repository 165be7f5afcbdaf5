/*
 * Carries one post at a time from rendering through upload to its end, and keeps the caption
 * drafts, the notice and the reopen request beside it. begin claims the stage for an id; fail,
 * cancel or upload then moves it on, each acting only while that id still owns the rendering
 * stage. upload runs the blocking exchange on a pool thread and queues didPost or didFail back to
 * the main thread, which changes the observed fields. The setters stay silent when the value is
 * the same.
 */
#include "social/social_poster.h"

#include "platform/base/event_log.h"
#include "platform/base/settings.h"
#include "platform/threads/thread_handoff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QVariantMap>

namespace sorv {
namespace {

// All or nothing: a single entry that is not a string drops the whole set, and a stored value that
// is not a map counts as no drafts.
QMap<QString, QString> loadDrafts()
{
    const QVariant stored = Settings::user()->value(SocialPoster::kDraftsKey);
    QMap<QString, QString> drafts;
    if (stored.typeId() != QMetaType::QVariantMap)
        return drafts;
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return {};
        drafts.insert(it.key(), it.value().toString());
    }
    return drafts;
}

void removeItem(const QString& path)
{
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

QString idText(const std::optional<QUuid>& id)
{
    return id ? SocialPoster::draftKey(*id) : QString();
}

// A link the notice can open: an absolute URL that parses strictly.
std::optional<QUrl> validLink(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

SocialPoster::SocialPoster(QObject* parent) : SocialPoster(&QXSocial::post, std::make_shared<TimerScheduler>(), parent)
{}

SocialPoster::SocialPoster(PostFunction post, std::shared_ptr<DelayScheduler> scheduler, QObject* parent)
    : QObject(parent), post_(std::move(post)), scheduler_(std::move(scheduler)), drafts_(loadDrafts())
{
    // One thread, so exchanges run one after another.
    pool_.setMaxThreadCount(1);
}

SocialPoster::~SocialPoster()
{
    // A started upload runs to its end; its ending finds the poster gone and changes nothing.
    pool_.waitForDone();
}

// This form is also the key in the stored settings, and loadDrafts takes keys as they are.
// Changing it would orphan the drafts already saved.
QString SocialPoster::draftKey(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// ---- observed fields ----

QString SocialPoster::stageName() const
{
    switch (stage_.kind) {
    case SocialPostStage::Case::idle:
        return QStringLiteral("idle");
    case SocialPostStage::Case::rendering:
        return QStringLiteral("rendering");
    case SocialPostStage::Case::uploading:
        return QStringLiteral("uploading");
    case SocialPostStage::Case::busyElsewhere:
        return QStringLiteral("busyElsewhere");
    case SocialPostStage::Case::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString SocialPoster::ownerText() const
{
    return idText(owner_);
}

QVariant SocialPoster::noticeValue() const
{
    if (!notice_)
        return {};
    if (notice_->kind == SocialPostNotice::Case::posted)
        return QVariantMap{{QStringLiteral("kind"), QStringLiteral("posted")}, {QStringLiteral("url"), notice_->url}};
    return QVariantMap{{QStringLiteral("kind"), QStringLiteral("failed")},
                       {QStringLiteral("message"), notice_->message},
                       {QStringLiteral("signIn"), notice_->signIn}};
}

QString SocialPoster::noticeOwnerText() const
{
    return idText(noticeOwner_);
}

QString SocialPoster::composeForText() const
{
    return idText(composeFor_);
}

QString SocialPoster::composeDraft() const
{
    return composeFor_ ? draftFor(*composeFor_) : QString();
}

// Compares the draft of the id being composed before and after the change, so editing another id's
// draft emits nothing here.
template <typename Change>
void SocialPoster::watchingDraft(Change change)
{
    const QString before = composeDraft();
    change();
    if (composeDraft() != before)
        emit draftChanged();
}

void SocialPoster::setStage(SocialPostStage stage)
{
    if (stage_ == stage)
        return;
    stage_ = std::move(stage);
    emit stageChanged();
}

void SocialPoster::setOwner(std::optional<QUuid> owner)
{
    if (owner_ == owner)
        return;
    owner_ = owner;
    emit ownerChanged();
}

void SocialPoster::setNeedsSignIn(bool value)
{
    if (needsSignIn_ == value)
        return;
    needsSignIn_ = value;
    emit needsSignInChanged();
}

// Notice and owner are compared and signalled separately. A direct listener to noticeChanged still
// sees the previous owner.
void SocialPoster::setNotice(std::optional<SocialPostNotice> notice, std::optional<QUuid> owner)
{
    if (notice_ != notice) {
        notice_ = std::move(notice);
        emit noticeChanged();
    }
    if (noticeOwner_ != owner) {
        noticeOwner_ = owner;
        emit noticeOwnerChanged();
    }
}

void SocialPoster::setComposeFor(std::optional<QUuid> id)
{
    if (composeFor_ == id)
        return;
    watchingDraft([&] { composeFor_ = id; });
    emit composeForChanged();
}

void SocialPoster::setReopenID(std::optional<QUuid> id)
{
    if (reopenID_ == id)
        return;
    reopenID_ = id;
    emit reopenIDChanged();
}

// ---- operations ----

SocialPostStage SocialPoster::stageFor(const QUuid& id) const
{
    // The owner sees the real stage. Others see busyElsewhere while a post runs and idle
    // otherwise, so one id's failure does not show on another.
    if (owner_ == id)
        return stage_;
    return stage_.isBusy() ? SocialPostStage::busyElsewhere() : SocialPostStage::idle();
}

bool SocialPoster::begin(const QUuid& id)
{
    // Only a running post refuses. A failed stage is replaced, even when it belongs to another id.
    if (stage_.isBusy())
        return false;
    dismissNotice();
    setNeedsSignIn(false);
    // Set before the stage, so that listeners to stageChanged already find the new owner.
    setOwner(id);
    setStage(SocialPostStage::rendering());
    return true;
}

void SocialPoster::fail(const QString& message, const QUuid& id)
{
    // A failure that arrives after cancel finds no matching owner and is dropped.
    if (owner_ != id || stage_.kind != SocialPostStage::Case::rendering)
        return;
    setNeedsSignIn(false);
    setStage(SocialPostStage::failed(message));
}

void SocialPoster::upload(const QXSocial::Drop& drop, const QString& folder, const QUuid& id, const QString& caption,
                          std::function<void()> onDone)
{
    // The folder belongs to this call from here on: it is deleted at once on refusal, else after
    // the exchange. A refused call never runs onDone.
    if (owner_ != id || stage_.kind != SocialPostStage::Case::rendering) {
        removeItem(folder);
        return;
    }
    setStage(SocialPostStage::uploading());
    endBackgroundTask();
    background_ = true;

    // Captures copies, since the caller's arguments may be gone when the job runs. The poster
    // itself outlives the job because the destructor waits for the pool.
    pool_.start(handedOver([this, drop, folder, id, caption, onDone = std::move(onDone)] {
        // The exchange runs here, off the main thread; its ending goes back to the main thread.
        try {
            const QXSocial::Posted posted = post_(drop);
            callQueued(this, [this, posted, id, caption, onDone] { didPost(posted, id, caption, onDone); });
        } catch (const QXSocial::Failure& failure) {
            // Caught ahead of its base std::exception, so didFail still learns the kind and can
            // tell a login failure from others.
            const PostError error{failure, failure.errorDescription()};
            callQueued(this, [this, error, id] { didFail(error, id); });
        } catch (const std::exception& other) {
            const PostError error{std::nullopt, QString::fromUtf8(other.what())};
            callQueued(this, [this, error, id] { didFail(error, id); });
        }
        // Reached after success and after a caught failure alike, and not before post_ has
        // finished reading the files.
        removeItem(folder);
    }));
}

void SocialPoster::endBackgroundTask()
{
    background_ = false;
}

void SocialPoster::didPost(const QXSocial::Posted& posted, const QUuid& id, const QString& caption,
                           const std::function<void()>& onDone)
{
    endBackgroundTask();
    setStage(SocialPostStage::idle());
    setOwner(std::nullopt);
    // Clears the draft only if it still equals what was posted: after posting "rain", a draft
    // since edited to "rain 2" stays.
    if (drafts_.value(draftKey(id)) == caption)
        setDraft(QString(), id);
    perfLog("social.post", posted.dropURI.toStdString());

    // Without a site the page URL is empty and fails the check, so the web app's link is used. If
    // neither passes, no notice is shown.
    std::optional<QUrl> link = validLink(posted.dropPageURL());
    if (!link)
        link = validLink(posted.postWebURL());
    if (link)
        show(SocialPostNotice::posted(*link), id);
    if (onDone)
        onDone();
}

void SocialPoster::didFail(const PostError& error, const QUuid& id)
{
    endBackgroundTask();
    perfLog("social.post.failed", error.description.toStdString());
    // An error that was not a Failure has no kind here and never asks for a sign-in.
    const bool signIn = error.failure &&
        (error.failure->kind() == QXSocial::Failure::Case::notSignedIn ||
         error.failure->kind() == QXSocial::Failure::Case::badCredentials);
    setNeedsSignIn(signIn);
    setStage(SocialPostStage::failed(error.description));
    // No notice for the id being composed; its failed stage already carries the message.
    if (composeFor_ == id)
        return;
    show(SocialPostNotice::failed(error.description, signIn), id);
}

void SocialPoster::show(const SocialPostNotice& notice, const QUuid& owner)
{
    // A timer left from an earlier posted notice would otherwise clear this one too soon.
    if (noticeTask_)
        scheduler_->cancel(*noticeTask_);
    noticeTask_.reset();
    setNotice(notice, owner);
    // Only posted notices expire; a failed one stays until it is dismissed or replaced.
    if (notice.kind != SocialPostNotice::Case::posted)
        return;
    noticeTask_ = scheduler_->schedule(kPostedNoticeTime, [this] {
        noticeTask_.reset();
        setNotice(std::nullopt, std::nullopt);
    });
}

void SocialPoster::cancel(const QUuid& id)
{
    // Only rendering can be cancelled; once uploading has begun the post runs to its end.
    if (owner_ != id || stage_.kind != SocialPostStage::Case::rendering)
        return;
    setStage(SocialPostStage::idle());
    setOwner(std::nullopt);
}

void SocialPoster::clearFailure(const QUuid& id)
{
    if (owner_ != id || stage_.kind != SocialPostStage::Case::failed)
        return;
    setStage(SocialPostStage::idle());
    setOwner(std::nullopt);
    // The notice may belong to another id by now, so it goes only when it is this one's.
    if (noticeOwner_ == id)
        dismissNotice();
}

void SocialPoster::setDraft(const QString& text, const QUuid& id)
{
    const QString key = draftKey(id);
    // Edits a copy so that the old map is still there to compare with; an empty text removes the
    // entry instead of storing it.
    QMap<QString, QString> drafts = drafts_;
    if (text.isEmpty())
        drafts.remove(key);
    else
        drafts.insert(key, text);
    const bool changed = drafts != drafts_;
    watchingDraft([&] { drafts_ = std::move(drafts); });

    // Rewrites the whole map on each call, even an unchanged one. draftChanged goes out before
    // this write, draftsChanged after it.
    QVariantMap stored;
    for (auto it = drafts_.cbegin(); it != drafts_.cend(); ++it)
        stored.insert(it.key(), it.value());
    auto settings = Settings::user();
    settings->setValue(kDraftsKey, stored);
    settings->sync();
    if (changed)
        emit draftsChanged();
}

void SocialPoster::dismissNotice()
{
    if (noticeTask_)
        scheduler_->cancel(*noticeTask_);
    noticeTask_.reset();
    setNotice(std::nullopt, std::nullopt);
}

void SocialPoster::reopen(const QUuid& id)
{
    setReopenID(id);
    // Counts each request, so asking again for the same id still signals although setReopenID
    // stays silent.
    ++reopenTick_;
    emit reopenTickChanged();
}

bool SocialPoster::consumeReopen(const QUuid& id)
{
    // One-shot: the first call with the matching id gets true and clears the request, and a second
    // gets false.
    if (reopenID_ != id)
        return false;
    setReopenID(std::nullopt);
    return true;
}

void SocialPoster::forget(const QUuid& id)
{
    setDraft(QString(), id);
    if (noticeOwner_ == id)
        dismissNotice();
    // A running post keeps its stage and owner, so its ending still arrives and may show a notice
    // for this id.
    if (owner_ == id && !stage_.isBusy()) {
        setStage(SocialPostStage::idle());
        setOwner(std::nullopt);
    }
}

bool SocialPoster::waitForPendingPost(int msecs)
{
    // True once the pool is idle, false on timeout. It does not wait for didPost or didFail, which
    // are queued separately.
    return pool_.waitForDone(msecs);
}

} // namespace sorv
