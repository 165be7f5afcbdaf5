#pragma once

#include "platform/scheduler/delay_scheduler.h"
#include "social/qx_social_drop.h"
#include "social/qx_social_failure.h"
#include "social/social_post_stage.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUuid>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace sorv {

// The app-wide state of social posting: at most one post at a time, which sketch it belongs to
// and how far it got, one short notice about the last result, a caption draft per sketch (kept
// in the user defaults under "sorv.postDrafts") and a one-shot request to reopen a sketch's post
// UI. Lives as long as the store. Every member is for the main thread; only the network exchange
// of a post (and removing its folder afterwards) runs on a worker.
//
// Views observe the properties; sketch ids are upper-case hyphenated text, empty for none.
// `stage` is "idle", "rendering", "uploading" or "failed" (with `stageMessage`); `notice` is
// {kind: "posted", url} or {kind: "failed", message, signIn}, undefined when none; `draft` is the
// caption draft of the sketch `composeFor` names. Each notifies only when its value moves.
class SocialPoster : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString stage READ stageName NOTIFY stageChanged)
    Q_PROPERTY(QString stageMessage READ stageMessage NOTIFY stageChanged)
    Q_PROPERTY(QString owner READ ownerText NOTIFY ownerChanged)
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY needsSignInChanged)
    Q_PROPERTY(QVariant notice READ noticeValue NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeOwner READ noticeOwnerText NOTIFY noticeOwnerChanged)
    Q_PROPERTY(QString composeFor READ composeForText NOTIFY composeForChanged)
    Q_PROPERTY(QString draft READ composeDraft NOTIFY draftChanged)
    Q_PROPERTY(qint64 reopenTick READ reopenTick NOTIFY reopenTickChanged)

public:
    // Posts a drop; runs off the main thread, blocks, throws on failure (QXSocial::post).
    using PostFunction = std::function<QXSocial::Posted(const QXSocial::Drop&)>;

    static constexpr const char* kDraftsKey = "sorv.postDrafts";
    static constexpr std::chrono::nanoseconds kPostedNoticeTime{4'500'000'000};

    explicit SocialPoster(QObject* parent = nullptr);
    // For tests: the network exchange and the notice timer replaced.
    SocialPoster(PostFunction post, std::shared_ptr<DelayScheduler> scheduler, QObject* parent = nullptr);
    ~SocialPoster() override;

    // Observed fields.
    const SocialPostStage& stage() const { return stage_; }
    const std::optional<QUuid>& owner() const { return owner_; }
    bool needsSignIn() const { return needsSignIn_; }
    const std::optional<SocialPostNotice>& notice() const { return notice_; }
    const std::optional<QUuid>& noticeOwner() const { return noticeOwner_; }
    const std::optional<QUuid>& composeFor() const { return composeFor_; }
    void setComposeFor(std::optional<QUuid> id);
    const std::optional<QUuid>& reopenID() const { return reopenID_; }
    qint64 reopenTick() const { return reopenTick_; }
    const QMap<QString, QString>& drafts() const { return drafts_; }
    QString draftFor(const QUuid& id) const { return drafts_.value(draftKey(id)); }

    // The observed forms of the fields above.
    QString stageName() const;
    QString stageMessage() const { return stage_.message; }
    QString ownerText() const;
    QVariant noticeValue() const;
    QString noticeOwnerText() const;
    QString composeForText() const;
    QString composeDraft() const;

    SocialPostStage stageFor(const QUuid& id) const;
    bool begin(const QUuid& id);
    void fail(const QString& message, const QUuid& id);
    // Hands over the rendered post. From here on the poster owns the exchange and removes
    // `folder` when it ends; a late hand-off (cancelled, or another sketch's post began) only
    // removes the folder.
    void upload(const QXSocial::Drop& drop, const QString& folder, const QUuid& id, const QString& caption,
                std::function<void()> onDone);
    void cancel(const QUuid& id);
    void clearFailure(const QUuid& id);
    void setDraft(const QString& text, const QUuid& id);
    void dismissNotice();
    void reopen(const QUuid& id);
    bool consumeReopen(const QUuid& id);
    void forget(const QUuid& id);

    // True while a post's network exchange holds the app alive.
    bool hasBackgroundTask() const { return background_; }
    // Waits for a post in flight to end (on quit); false when it did not end in time.
    bool waitForPendingPost(int msecs);

    // The sketch id's key in `drafts`: upper-case hexadecimal with hyphens, 36 characters.
    static QString draftKey(const QUuid& id);

signals:
    void stageChanged();
    void ownerChanged();
    void needsSignInChanged();
    void noticeChanged();
    void noticeOwnerChanged();
    void composeForChanged();
    void reopenIDChanged();
    void reopenTickChanged();
    void draftsChanged();
    void draftChanged();

private:
    struct PostError {
        std::optional<QXSocial::Failure> failure;
        QString description;
    };

    void show(const SocialPostNotice& notice, const QUuid& owner);
    void didPost(const QXSocial::Posted& posted, const QUuid& id, const QString& caption,
                 const std::function<void()>& onDone);
    void didFail(const PostError& error, const QUuid& id);
    void endBackgroundTask();

    void setStage(SocialPostStage stage);
    void setOwner(std::optional<QUuid> owner);
    void setNeedsSignIn(bool value);
    void setNotice(std::optional<SocialPostNotice> notice, std::optional<QUuid> owner);
    void setReopenID(std::optional<QUuid> id);
    // Runs `change` and notifies draftChanged when the compose target's draft moved.
    template <typename Change>
    void watchingDraft(Change change);

    PostFunction post_;
    std::shared_ptr<DelayScheduler> scheduler_;

    SocialPostStage stage_;
    std::optional<QUuid> owner_;
    bool needsSignIn_ = false;
    std::optional<SocialPostNotice> notice_;
    std::optional<QUuid> noticeOwner_;
    std::optional<QUuid> composeFor_;
    std::optional<QUuid> reopenID_;
    qint64 reopenTick_ = 0;
    QMap<QString, QString> drafts_;
    std::optional<DelayScheduler::Id> noticeTask_;
    bool background_ = false;

    QThreadPool pool_;
};

} // namespace sorv
