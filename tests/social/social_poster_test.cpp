// The posting state machine: stages and owners, the post's two endings, notices and their
// timer, drafts in the user defaults, and the reopen hand-off. The network exchange is scripted
// and held at a gate so the test decides when it ends.
#include "platform/base/settings.h"
#include "social/social_poster.h"
#include "social_fakes.h"
#include "support/temp_dir.h"
#include "support/patience.h"

#include <QDir>
#include <QMetaProperty>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <variant>

using namespace sorv;
using namespace sorv::test;
using namespace std::chrono_literals;
using QXSocial::Failure;

namespace {

// The post function the poster runs off the main thread: waits for `release`, then ends with the
// scripted outcome.
struct ScriptedPost {
    // Starts without permits, so a post blocks until the test releases one. Permits are kept: one
    // released early lets the next post straight through.
    QSemaphore gate;
    // Atomic because the worker raises it while the test thread may read it.
    std::atomic<int> calls{0};
    // Set this before releasing the gate: the post reads it only after acquiring, and that order
    // is what keeps the two threads apart.
    std::variant<QXSocial::Posted, Failure, std::runtime_error> outcome = QXSocial::Posted{
        "at://did:plc:ann/test.sorv.social.drop/d1", "at://did:plc:ann/app.bsky.feed.post/p1", "ann.test"};

    QXSocial::Posted operator()(const QXSocial::Drop&)
    {
        // Counted before the wait, so a post still held at the gate already shows up.
        ++calls;
        gate.acquire();
        // Each exception leaves with its own type, which lets the poster treat a Failure
        // differently from other errors.
        if (auto* f = std::get_if<Failure>(&outcome))
            throw *f;
        if (auto* e = std::get_if<std::runtime_error>(&outcome))
            throw *e;
        return std::get<QXSocial::Posted>(outcome);
    }
};

class Poster : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drafts live in the user settings and outlast a poster. They must go before makePoster(),
        // or the first poster would load what another test left.
        Settings::user()->remove(SocialPoster::kDraftsKey);
        makePoster();
    }
    void makePoster()
    {
        // Destroys the old poster before the new one is built; the assignment alone would have
        // both alive for a moment.
        poster.reset();
        // The lambda holds its own reference to the script, so a post still running can't outlive
        // it, and later changes to the outcome are seen by the next post.
        poster = std::make_unique<SocialPoster>([s = script](const QXSocial::Drop& d) { return (*s)(d); }, scheduler);
    }

    QString makeFolder(const QString& name)
    {
        const QString path = dir.file(name);
        QDir().mkpath(path);
        // A file inside makes sure that the poster's clean-up has to remove a folder that isn't
        // empty.
        writeFile(path + "/preview.jpg", "jpg");
        return path;
    }

    // Runs one upload of `id` to its end with the scripted outcome.
    void uploadAndFinish(const QUuid& id, const QString& caption = {})
    {
        // A failed ASSERT leaves only this helper, not the calling test, which then runs on.
        ASSERT_TRUE(poster->begin(id));
        // Id128 spells the id as 32 hex digits without braces or hyphens, which makes a plain
        // folder name.
        poster->upload({}, makeFolder(id.toString(QUuid::Id128)), id, caption, [this] { ++done; });
        ASSERT_EQ(poster->stage(), SocialPostStage::uploading());
        // The gate is opened only after the uploading stage has been checked, so the post can't
        // end too early for the check.
        script->gate.release();
        // qWaitFor runs the event loop while it waits, so the result can reach the poster on this
        // thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return poster->stage() != SocialPostStage::uploading(); }, kPatienceMs));
    }

    static QString pageOfD1()
    {
        // The page link for the drop URI in ScriptedPost's default outcome, with the URI
        // percent-encoded.
        return "https://site.fake.test/drop/?at=at%3A%2F%2Fdid%3Aplc%3Aann%2Ftest%2Esorv%2Esocial%2Edrop%2Fd1";
    }

    // The order of these members matters, since they are destroyed from the bottom up: the poster
    // goes before its scheduler and script, then the scope resets the shared state, and only after
    // that does the keychain it points to disappear.
    TempDir dir;
    MemoryKeychain keychain;
    SocialTestScope scope{nullptr, &keychain};
    std::shared_ptr<ScriptedPost> script = std::make_shared<ScriptedPost>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::unique_ptr<SocialPoster> poster;
    int done = 0;
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
};

} // namespace

TEST_F(Poster, OnePostAtATime)
{
    EXPECT_EQ(poster->stageFor(a), SocialPostStage::idle());
    ASSERT_TRUE(poster->begin(a));
    EXPECT_EQ(poster->owner(), a);
    // The owner itself can't begin twice either.
    EXPECT_FALSE(poster->begin(a));
    EXPECT_FALSE(poster->begin(b));
    EXPECT_EQ(poster->stageFor(a), SocialPostStage::rendering());
    // The same stage reads differently for each sketch: its owner sees the real one, others see
    // that the poster is busy.
    EXPECT_EQ(poster->stageFor(b), SocialPostStage::busyElsewhere());

    // An empty completion callback is accepted.
    poster->upload({}, makeFolder("a"), a, {}, {});
    EXPECT_FALSE(poster->begin(b));
    EXPECT_EQ(poster->stageFor(a), SocialPostStage::uploading());
    EXPECT_EQ(poster->stageFor(b), SocialPostStage::busyElsewhere());
    EXPECT_TRUE(poster->hasBackgroundTask());

    // Neither cancel, fail, clearFailure nor forget touch an upload.
    poster->cancel(a);
    poster->fail("render broke", a);
    poster->clearFailure(a);
    poster->forget(a);
    EXPECT_EQ(poster->stage(), SocialPostStage::uploading());
    EXPECT_EQ(poster->owner(), a);
    script->gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return poster->stage() == SocialPostStage::idle(); }, kPatienceMs));
    EXPECT_FALSE(poster->hasBackgroundTask());
}

TEST_F(Poster, RenderFailureAndCancel)
{
    ASSERT_TRUE(poster->begin(a));
    // A failure reported for a sketch that isn't the owner is ignored.
    poster->fail("not a's", b);
    EXPECT_EQ(poster->stage(), SocialPostStage::rendering());
    poster->fail("RENDER FAILED", a);
    EXPECT_EQ(poster->stage(), SocialPostStage::failed("RENDER FAILED"));
    // The failed sketch stays the owner until the failure is cleared, which is how stageFor() can
    // show it to that sketch alone.
    EXPECT_EQ(poster->owner(), a);
    // A render failure raises no notice, whereas a failed upload can.
    EXPECT_EQ(poster->notice(), std::nullopt);
    EXPECT_EQ(poster->stageFor(b), SocialPostStage::idle()) << "a failure held for another sketch reads as idle";

    poster->clearFailure(b);
    EXPECT_EQ(poster->stage(), SocialPostStage::failed("RENDER FAILED"));
    poster->clearFailure(a);
    EXPECT_EQ(poster->stage(), SocialPostStage::idle());
    EXPECT_EQ(poster->owner(), std::nullopt);

    ASSERT_TRUE(poster->begin(a));
    poster->cancel(b);
    EXPECT_EQ(poster->stage(), SocialPostStage::rendering());
    poster->cancel(a);
    EXPECT_EQ(poster->stage(), SocialPostStage::idle());
    EXPECT_EQ(poster->owner(), std::nullopt);
}

TEST_F(Poster, LateUploadOnlyRemovesItsFolder)
{
    ASSERT_TRUE(poster->begin(a));
    // Sets up a render of `a` that finishes after its cancel, when `b` already owns the poster.
    poster->cancel(a);
    ASSERT_TRUE(poster->begin(b));
    const QString folder = makeFolder("late-a");
    poster->upload({}, folder, a, "caption", [this] { ++done; });

    // No waiting here: a rejected upload removes its folder before it returns.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(poster->stage(), SocialPostStage::rendering());
    EXPECT_EQ(poster->owner(), b);
    // A post it had started would have run by the time the worker is idle (the gate open for it).
    script->gate.release();
    ASSERT_TRUE(poster->waitForPendingPost(kPatienceMs));
    EXPECT_EQ(script->calls, 0);
    EXPECT_EQ(done, 0);

    // A late upload with nothing under way leaves no trace either.
    poster->cancel(b);
    const QString other = makeFolder("late-b");
    poster->upload({}, other, b, {}, [this] { ++done; });
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_EQ(poster->stage(), SocialPostStage::idle());
}

TEST_F(Poster, SuccessfulPost)
{
    poster->setDraft("my caption", a);
    poster->setDraft("b's draft", b);
    // Created after the drafts are set and before begin(), so that it sees exactly the stages of
    // this post.
    QSignalSpy stageSpy(poster.get(), &SocialPoster::stageChanged);
    const QString folder = makeFolder("post-a");
    ASSERT_TRUE(poster->begin(a));
    poster->upload({}, folder, a, "my caption", [this] { ++done; });
    script->gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 1; }, kPatienceMs));

    EXPECT_EQ(poster->stage(), SocialPostStage::idle());
    EXPECT_EQ(poster->owner(), std::nullopt);
    EXPECT_EQ(stageSpy.count(), 3); // rendering, uploading, idle
    EXPECT_EQ(poster->notice(), SocialPostNotice::posted(QUrl(pageOfD1())));
    EXPECT_EQ(poster->noticeOwner(), a);
    // The draft goes because it equals the posted caption; the other sketch's draft is not
    // touched.
    EXPECT_EQ(poster->draftFor(a), QString()) << "the posted caption's draft is removed";
    EXPECT_EQ(poster->draftFor(b), "b's draft");
    // The folder gets a wait of its own, since it may still exist when the callback runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(folder); }, kPatienceMs));
}

TEST_F(Poster, DraftChangedDuringUploadStays)
{
    ASSERT_TRUE(poster->begin(a));
    poster->setDraft("posted text", a);
    poster->upload({}, makeFolder("a"), a, "posted text", [this] { ++done; });
    // The draft no longer equals the caption handed to upload(), so success must not delete it.
    // Otherwise words typed during the upload would be lost.
    poster->setDraft("edited meanwhile", a);
    script->gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 1; }, kPatienceMs));
    EXPECT_EQ(poster->draftFor(a), "edited meanwhile");

    // An empty caption with no draft still writes the drafts (unchanged).
    Settings::user()->setValue(SocialPoster::kDraftsKey, "garbage");
    uploadAndFinish(b, "");
    // The poster writes its whole map from memory, so the stored "garbage" is replaced and the
    // draft of `a` comes back with it.
    EXPECT_EQ(Settings::user()->value(SocialPoster::kDraftsKey).toMap().value(SocialPoster::draftKey(a)),
              "edited meanwhile");
}

TEST_F(Poster, PostedLinkFallsBackToTheWebPostAndThenToNone)
{
    QXSocial::Config c = fakeNetworkConfig();
    // Without a site there is no drop page to link to, so the notice falls back to the post's
    // address in the web app.
    c.site = "";
    QXSocial::setConfigOverride(c);
    uploadAndFinish(a);
    EXPECT_EQ(poster->notice(), SocialPostNotice::posted(QUrl("https://web.fake.test/profile/ann.test/post/p1")));

    c.webAppOrigin = "";
    QXSocial::setConfigOverride(c);
    // Takes away the first post's notice, so that the empty one below can only come from the
    // second post.
    poster->dismissNotice();
    uploadAndFinish(b);
    EXPECT_EQ(poster->notice(), std::nullopt);
    EXPECT_EQ(poster->stage(), SocialPostStage::idle());
    EXPECT_EQ(done, 2) << "onDone runs without a link too";
}

TEST_F(Poster, NetworkFailures)
{
    struct Case {
        const char* name;
        std::variant<QXSocial::Posted, Failure, std::runtime_error> outcome;
        QString message;
        bool signIn;
    };
    const std::vector<Case> cases = {
        {"offline", Failure::offline(), "no connection", false},
        {"not signed in", Failure::notSignedIn(), "sign in to bluesky first", true},
        {"bad login", Failure::badCredentials(), "handle or app password rejected", true},
        {"server text", Failure::server("Invalid app.bsky.feed.post record"), "Invalid app.bsky.feed.post record",
         false},
        {"other error", std::runtime_error("disk on fire"), "disk on fire", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script->outcome = c.outcome;
        const QString folder = makeFolder("f");
        // The poster still holds the failure from the round before; the same sketch may begin
        // again without clearing it.
        ASSERT_TRUE(poster->begin(a));
        poster->upload({}, folder, a, "cap", [this] { ++done; });
        script->gate.release();
        // Waits for the kind alone, so a wrong message shows up in the comparison below instead of
        // as a timeout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return poster->stage().kind == SocialPostStage::Case::failed; }, kPatienceMs));
        EXPECT_EQ(poster->stage(), SocialPostStage::failed(c.message));
        EXPECT_EQ(poster->owner(), a);
        EXPECT_EQ(poster->needsSignIn(), c.signIn);
        EXPECT_EQ(poster->notice(), SocialPostNotice::failed(c.message, c.signIn));
        EXPECT_EQ(poster->noticeOwner(), a);
        EXPECT_EQ(done, 0);
        // The next round uses the same folder name, so this removal must be over before
        // makeFolder() runs again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(folder); }, kPatienceMs));
    }
    // A failed notice has no timer.
    scheduler->advance(60s);
    EXPECT_TRUE(poster->notice());
    // Beginning another sketch drops the failure and the notice.
    ASSERT_TRUE(poster->begin(b));
    EXPECT_EQ(poster->notice(), std::nullopt);
    EXPECT_FALSE(poster->needsSignIn());
}

TEST_F(Poster, FailureWithTheComposeSheetOpen)
{
    script->outcome = Failure::offline();
    poster->setComposeFor(a);
    uploadAndFinish(a);
    EXPECT_EQ(poster->stage(), SocialPostStage::failed("no connection"));
    EXPECT_EQ(poster->notice(), std::nullopt) << "the sheet shows the failure itself";

    // With the sheet open for another sketch the failure of `a` would go unseen there, so this
    // time the notice appears.
    poster->setComposeFor(b);
    uploadAndFinish(a);
    EXPECT_EQ(poster->notice(), SocialPostNotice::failed("no connection", false));

    // Clearing another sketch's failure, or while busy, leaves the notice.
    poster->clearFailure(b);
    EXPECT_TRUE(poster->notice());
    poster->clearFailure(a);
    EXPECT_EQ(poster->notice(), std::nullopt);
    EXPECT_EQ(poster->stage(), SocialPostStage::idle());
}

TEST_F(Poster, PostedNoticeTimer)
{
    uploadAndFinish(a);
    ASSERT_TRUE(poster->notice());
    // The manual clock stands still during uploads. The first notice starts at 0 s and is due at
    // 4.5 s, so at 4 s it is still up.
    scheduler->advance(4s);
    EXPECT_TRUE(poster->notice());
    // A second posted notice within the 4.5 s gets its own 4.5 s.
    uploadAndFinish(b);
    // Now at 5 s, past the first notice's 4.5 s. The second began at 4 s and must survive the
    // first one's timer.
    scheduler->advance(1s);
    EXPECT_EQ(poster->noticeOwner(), b);
    // 8.4 s, just short of the second notice's end at 4 + 4.5 = 8.5 s.
    scheduler->advance(3400ms);
    EXPECT_EQ(poster->noticeOwner(), b);
    // Exactly 8.5 s: the notice and its owner go together.
    scheduler->advance(100ms);
    EXPECT_EQ(poster->notice(), std::nullopt);
    EXPECT_EQ(poster->noticeOwner(), std::nullopt);

    // A failed notice replacing a posted one is not cleared by the old timer.
    uploadAndFinish(a);
    script->outcome = Failure::offline();
    uploadAndFinish(b);
    scheduler->advance(10s);
    EXPECT_EQ(poster->notice(), SocialPostNotice::failed("no connection", false));

    // Dismissed early: the old timer finds nothing to clear.
    script->outcome = QXSocial::Posted{"at://x/c/d2", "at://x/p/p2", "ann.test"};
    uploadAndFinish(a);
    poster->dismissNotice();
    // Dismissing leaves no timer queued, so none can fire later into another notice.
    EXPECT_EQ(scheduler->pending(), 0u);
}

TEST_F(Poster, ForgetRemovesDraftNoticeAndHeldFailure)
{
    poster->setDraft("a's words", a);
    script->outcome = Failure::server("nope");
    uploadAndFinish(a);
    // Forgetting a sketch that isn't involved leaves the failure and notice of `a` alone.
    poster->forget(b);
    EXPECT_TRUE(poster->notice());
    poster->forget(a);
    EXPECT_EQ(poster->draftFor(a), QString());
    EXPECT_EQ(poster->notice(), std::nullopt);
    EXPECT_EQ(poster->stage(), SocialPostStage::idle());
    EXPECT_EQ(poster->owner(), std::nullopt);

    // Deleted while uploading: the post ends as usual and its notice names the sketch.
    script->outcome = QXSocial::Posted{"at://x/c/d3", "at://x/p/p3", "ann.test"};
    ASSERT_TRUE(poster->begin(a));
    poster->upload({}, makeFolder("a"), a, {}, [this] { ++done; });
    poster->setDraft("late words", a);
    // During an upload only the draft goes; the stage and the owner stay until the post ends.
    poster->forget(a);
    EXPECT_EQ(poster->draftFor(a), QString());
    EXPECT_EQ(poster->stage(), SocialPostStage::uploading());
    script->gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 1; }, kPatienceMs));
    EXPECT_EQ(poster->noticeOwner(), a);
}

TEST_F(Poster, DraftsPersistInTheUserDefaults)
{
    QSignalSpy spy(poster.get(), &SocialPoster::draftsChanged);
    // A draft of blanks is stored as it is; only an empty text removes the entry.
    poster->setDraft("   ", a);
    poster->setDraft("b text", b);
    // Setting the same text again sends no signal, hence two signals for three calls.
    poster->setDraft("b text", b);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(Settings::user()->value(SocialPoster::kDraftsKey).toMap(),
              (QVariantMap{{SocialPoster::draftKey(a), "   "}, {SocialPoster::draftKey(b), "b text"}}));
    // The key is the id without braces, 32 hex digits and four hyphens, in upper case. QUuid
    // itself writes lower case, so a lookup in the settings has to go through draftKey().
    EXPECT_EQ(SocialPoster::draftKey(a).size(), 36);
    EXPECT_EQ(SocialPoster::draftKey(a), SocialPoster::draftKey(a).toUpper());

    // A new poster has nothing in memory, so the draft can only come from the settings.
    makePoster();
    EXPECT_EQ(poster->draftFor(a), "   ");
    poster->setDraft("", a);
    EXPECT_FALSE(Settings::user()->value(SocialPoster::kDraftsKey).toMap().contains(SocialPoster::draftKey(a)));

    // Each value is wrong in its own way: not a map, a map with a number for a text, and a list.
    // All of them load as no drafts, and the next setDraft() replaces the stored value.
    for (const QVariant& bad : {QVariant("text"), QVariant(QVariantMap{{"k", 5}}), QVariant(QStringList{"a"})}) {
        Settings::user()->setValue(SocialPoster::kDraftsKey, bad);
        makePoster();
        EXPECT_TRUE(poster->drafts().isEmpty());
        poster->setDraft("new", a);
        EXPECT_EQ(Settings::user()->value(SocialPoster::kDraftsKey).toMap(),
                  (QVariantMap{{SocialPoster::draftKey(a), "new"}}));
    }
}

TEST_F(Poster, ReopenIsOneShot)
{
    QSignalSpy tick(poster.get(), &SocialPoster::reopenTickChanged);
    poster->reopen(a);
    // Asking for another sketch doesn't use up the request; only the matching id does, and only
    // once.
    EXPECT_FALSE(poster->consumeReopen(b));
    EXPECT_EQ(poster->reopenID(), a);
    EXPECT_TRUE(poster->consumeReopen(a));
    EXPECT_FALSE(poster->consumeReopen(a));
    poster->reopen(a);
    // The id stays the same here, so only the tick tells an observer that there was a new request.
    // It reaches 1 + 2 = 3, since consuming doesn't move it.
    poster->reopen(a);
    EXPECT_EQ(poster->reopenTick(), 3);
    EXPECT_EQ(tick.count(), 3);
}

TEST_F(Poster, ObservedPropertiesNotifyOncePerRealChange)
{
    // One spy per property on its notify signal; stage and its message share one signal.
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
    // The index of each property's notify signal, used below to find properties that share one.
    std::map<std::string, int> signalOf;
    const QMetaObject* meta = poster->metaObject();
    // Starting at propertyOffset() leaves out the properties inherited from QObject.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        ASSERT_TRUE(p.hasNotifySignal()) << p.name();
        spies.emplace(p.name(), std::make_unique<QSignalSpy>(poster.get(), p.notifySignal()));
        signalOf[p.name()] = p.notifySignalIndex();
    }
    auto values = [&] {
        std::map<std::string, QVariant> result;
        for (const auto& [name, spy] : spies)
            result[name] = poster->property(name.c_str());
        return result;
    };

    // `moved` names the properties whose value must change in the step; those not named must keep
    // theirs.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::set<std::string> moved;
    };
    auto run = [&](const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            const auto before = values();
            // Cleared right before the action, so the counts belong to this step alone.
            for (auto& [name, spy] : spies)
                spy->clear();
            step.act();
            const auto after = values();
            for (const auto& [name, spy] : spies) {
                // Checked in both directions: a listed property that stays the same fails, and so
                // does an unlisted one that changes.
                EXPECT_EQ(after.at(name) != before.at(name), step.moved.count(name) > 0) << name;
                // A property is also notified when another one on its signal moves. "begin a"
                // changes only the stage, yet the spy for stageMessage counts one signal too.
                const bool notified = std::any_of(step.moved.begin(), step.moved.end(),
                                                  [&](const std::string& m) { return signalOf[m] == signalOf[name]; });
                // Exactly one signal, so a change announced twice fails as well.
                EXPECT_EQ(spy->count(), notified ? 1 : 0) << name;
            }
        }
    };

    // The steps build on each other, so their order matters. "compose b" moves the draft only
    // because `a` has "hello" and `b` has "other" by then, and "fails again" is silent only
    // because the failure is already held.
    run({
        {"compose a", [&] { poster->setComposeFor(a); }, {"composeFor"}},
        {"compose a again", [&] { poster->setComposeFor(a); }, {}},
        {"dismiss without a notice", [&] { poster->dismissNotice(); }, {}},
        {"cancel while idle", [&] { poster->cancel(a); }, {}},
        {"draft of the target", [&] { poster->setDraft("hello", a); }, {"draft"}},
        {"same draft", [&] { poster->setDraft("hello", a); }, {}},
        {"draft of another sketch", [&] { poster->setDraft("other", b); }, {}},
        {"compose b", [&] { poster->setComposeFor(b); }, {"composeFor", "draft"}},
        {"begin a", [&] { poster->begin(a); }, {"stage", "owner"}},
        {"render fails", [&] { poster->fail("render broke", a); }, {"stage", "stageMessage"}},
        {"fails again", [&] { poster->fail("render broke", a); }, {}},
        {"clear b's failure", [&] { poster->clearFailure(b); }, {}},
        {"clear a's failure", [&] { poster->clearFailure(a); }, {"stage", "stageMessage", "owner"}},
    });

    // A whole post passes through rendering and uploading back to idle, and leaves its notice.
    for (auto& [name, spy] : spies)
        spy->clear();
    uploadAndFinish(a);
    EXPECT_EQ(spies["stage"]->count(), 3);
    // The owner changes twice, set by begin() and cleared at the end; the step from rendering to
    // uploading keeps it.
    EXPECT_EQ(spies["owner"]->count(), 2);
    EXPECT_EQ(spies["notice"]->count(), 1);
    EXPECT_EQ(spies["noticeOwner"]->count(), 1);

    run({
        {"notice times out", [&] { scheduler->advance(5s); }, {"notice", "noticeOwner"}},
        {"compose nothing", [&] { poster->setComposeFor(std::nullopt); }, {"composeFor", "draft"}},
    });
}

TEST_F(Poster, ObservedValuesSpellTheFields)
{
    poster->setComposeFor(a);
    poster->setDraft("words", a);
    EXPECT_EQ(poster->property("composeFor").toString(), SocialPoster::draftKey(a));
    EXPECT_EQ(poster->property("draft").toString(), QStringLiteral("words"));
    script->outcome = Failure::notSignedIn();
    // Moves the sheet away from `a`, since a failure shown in the open sheet would raise no notice
    // to inspect.
    poster->setComposeFor(b);
    uploadAndFinish(a);
    EXPECT_EQ(poster->property("stage").toString(), QStringLiteral("failed"));
    EXPECT_EQ(poster->property("stageMessage").toString(), poster->stage().message);
    EXPECT_EQ(poster->property("owner").toString(), SocialPoster::draftKey(a));
    // The notice is read as a map whose "kind" decides the other entries: "message" and "signIn"
    // for a failure, "url" for a post.
    const QVariantMap failed = poster->property("notice").toMap();
    EXPECT_EQ(failed.value("kind").toString(), QStringLiteral("failed"));
    EXPECT_EQ(failed.value("message").toString(), poster->stage().message);
    EXPECT_TRUE(failed.value("signIn").toBool());
    EXPECT_EQ(poster->property("noticeOwner").toString(), SocialPoster::draftKey(a));

    script->outcome = QXSocial::Posted{"at://did:plc:ann/test.sorv.social.drop/d1",
                                       "at://did:plc:ann/app.bsky.feed.post/p1", "ann.test"};
    poster->clearFailure(a);
    uploadAndFinish(a);
    const QVariantMap posted = poster->property("notice").toMap();
    EXPECT_EQ(posted.value("kind").toString(), QStringLiteral("posted"));
    EXPECT_EQ(posted.value("url").toUrl(), QUrl(pageOfD1()));
    poster->dismissNotice();
    // Without a notice the property is an invalid QVariant rather than an empty map.
    EXPECT_FALSE(poster->property("notice").isValid());
}

TEST(TimerScheduler, RunsOnceAndNeverAfterCancel)
{
    TimerScheduler scheduler;
    int ran = 0, cancelled = 0;
    scheduler.schedule(20ms, [&] { ++ran; });
    const auto id = scheduler.schedule(20ms, [&] { ++cancelled; });
    // Cancelled before the event loop has had a chance to run, so the timer can't have fired yet.
    scheduler.cancel(id);
    // Due after both: by the time it runs, either of them would have run (a timer left repeating,
    // several times).
    bool later = false;
    scheduler.schedule(100ms, [&] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, kPatienceMs));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(cancelled, 0);
    scheduler.cancel(id); // already gone: nothing happens
}
