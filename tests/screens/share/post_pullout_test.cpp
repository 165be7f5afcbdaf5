// The post's pull-out tab over the real poster, whose post goes to a scripted network: POSTING
// while it uploads (not while its compose sheet is open), POSTED and DIDN'T POST after it ends,
// and what a tap on each does.

#include "screens/share/post_pullout_model.h"
#include "social/qx_social_credentials.h"
#include "social/social_poster.h"
#include "social/social_fakes.h"
#include "support/manual_scheduler.h"
#include "support/temp_dir.h"
#include "support/patience.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Each test drives a real poster and its tab model against a fake server. Uploads stop at a
// semaphore in the server's fault hook, so startPost leaves a post in flight and finishPost lets
// it end. Timers run on a manual scheduler, so a notice goes only when a test advances the time.
class PostPullout : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::tie(server, transport) = FakeServer::make();
        // The upload waits at this gate, so the test sees the post in flight.
        server->fault = [this](const HttpRequest& r) -> std::optional<HttpReply> {
            if (r.url.path().endsWith(QLatin1String("uploadBlob")))
                uploadGate.acquire();
            // Refused after the uploads have passed, so the post fails at its last step with a
            // server message rather than a dropped connection.
            if (failRecords && r.url.path().endsWith(QLatin1String("createRecord")))
                return jsonReply(400, {{"error", "InvalidRecord"}, {"message", "record refused"}});
            return std::nullopt;
        };
        scope = std::make_unique<SocialTestScope>(transport, &keychain);
        QXSocial::signIn("ann.test", server->password);
        poster = std::make_unique<SocialPoster>(&QXSocial::post, scheduler);
        // The model keeps working with the poster it is given here, so the poster is made first;
        // being declared before the tab, it is also destroyed after it.
        tab = std::make_unique<PostPulloutModel>(*poster, [this](const QUrl& url) {
            // The notice is gone before the page opens.
            noticeWhenOpened = poster->notice().has_value();
            tabWhenOpened = tab->shown();
            opened.append(url);
        });
    }
    void TearDown() override
    {
        // A test that stops early can leave an upload blocked at the gate. The spare permits let
        // it end, so the wait below can finish before the members the fault hook uses are
        // destroyed.
        uploadGate.release(8);
        poster->waitForPendingPost(20000);
    }

    void startPost()
    {
        writeFile(dir.file("Idea.m4a"), QByteArray(3000, 'a'));
        writeFile(dir.file("preview.jpg"), QByteArray(2000, 'j'));
        QXSocial::Drop drop;
        drop.kind = QXSocial::Kind::audio;
        drop.app = "Sorv";
        drop.text = "idea";
        drop.media = dir.file("Idea.m4a");
        drop.preview = dir.file("preview.jpg");
        ASSERT_TRUE(poster->begin(sketch));
        poster->upload(drop, dir.file("post"), sketch, "idea", [] {});
    }
    void finishPost()
    {
        // One permit for each of the drop's two files, the audio and the preview.
        uploadGate.release(2);
        // qWaitFor keeps the event loop running, so results queued to this thread can still arrive
        // while it waits.
        ASSERT_TRUE(QTest::qWaitFor([&] { return poster->stage() != SocialPostStage::uploading(); }, kPatienceMs));
    }

    TempDir dir;
    MemoryKeychain keychain;
    std::shared_ptr<FakeServer> server;
    std::shared_ptr<FakeTransport> transport;
    std::unique_ptr<SocialTestScope> scope;
    // Starts with no permits, so the first upload blocks until a test releases it.
    QSemaphore uploadGate;
    // Atomic because the fault hook reads it off the test's thread, which carries on while an
    // upload is blocked.
    std::atomic<bool> failRecords{false};
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::unique_ptr<SocialPoster> poster;
    std::unique_ptr<PostPulloutModel> tab;
    QList<QUrl> opened;
    // Both flags start true, so expecting false proves that the callback ran and found the notice
    // and the tab already gone.
    bool noticeWhenOpened = true;
    bool tabWhenOpened = true;
    const QUuid sketch = QUuid::createUuid();
};

TEST_F(PostPullout, PostingWhileItUploadsUnlessItsComposeSheetIsOpenThenPostedWhoseTapOpensTheDrop)
{
    QSignalSpy changes(tab.get(), &PulloutTabModel::tabChanged);
    EXPECT_FALSE(tab->shown());
    ASSERT_TRUE(poster->begin(sketch));
    EXPECT_FALSE(tab->shown()) << "no tab while the post renders";
    // Ends the post that only began, since startPost calls begin again for the same sketch.
    poster->cancel(sketch);

    // Set before the upload starts, so the tab has no moment in which it may show.
    poster->setComposeFor(sketch);
    startPost();
    EXPECT_FALSE(tab->shown()) << "the open compose sheet shows the upload itself";
    poster->setComposeFor(std::nullopt);
    ASSERT_TRUE(tab->shown());
    EXPECT_EQ(tab->kicker(), "POSTING");
    EXPECT_EQ(tab->line(), "#PELLIMAR");
    EXPECT_FALSE(tab->danger());
    EXPECT_TRUE(tab->hasBar());
    EXPECT_FALSE(tab->barFraction().isValid()) << "a working bar of open length";
    EXPECT_EQ(tab->accessibleLabel(), "Posting to #pellimar — open the sketch");
    QSignalSpy open(tab.get(), &PostPulloutModel::openRequested);
    tab->activate();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.at(0).at(0).toUuid(), sketch);

    // Counted while the upload is still held, so a higher count later can only come from the post
    // ending.
    const qsizetype before = changes.size();
    finishPost();
    ASSERT_TRUE(poster->notice());
    EXPECT_EQ(tab->kicker(), "POSTED");
    EXPECT_EQ(tab->accessibleLabel(), "Posted to #pellimar — open the drop");
    EXPECT_GT(changes.size(), before);

    // Copied before the tap, which clears the notice that holds it.
    const QUrl link = poster->notice()->url;
    tab->activate();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0), link);
    EXPECT_EQ(opened.at(0).scheme(), "https");
    EXPECT_FALSE(noticeWhenOpened);
    EXPECT_FALSE(tabWhenOpened);
    EXPECT_FALSE(tab->shown());
    EXPECT_EQ(open.size(), 1) << "the drop's page, not the sketch";
}

TEST_F(PostPullout, PostedGoesWhenItsTimerEnds)
{
    startPost();
    finishPost();
    ASSERT_EQ(tab->kicker(), "POSTED");
    scheduler->advance(SocialPoster::kPostedNoticeTime);
    EXPECT_FALSE(tab->shown());
}

TEST_F(PostPullout, DidntPostReopensThePostOnItsSketch)
{
    // Set before the gate opens; the hook reads it when the record request comes, after both
    // uploads.
    failRecords = true;
    startPost();
    finishPost();
    ASSERT_TRUE(tab->shown());
    EXPECT_EQ(tab->kicker(), "DIDN'T POST");
    EXPECT_TRUE(tab->danger());
    EXPECT_FALSE(tab->hasBar());
    const QString message = poster->notice()->message;
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(tab->accessibleLabel(), "Didn't post to #pellimar — " + message + ". Open it to try again");

    QSignalSpy open(tab.get(), &PostPulloutModel::openRequested);
    // Read before the tap, so the check below sees exactly one step for one tap.
    const qint64 tick = poster->reopenTick();
    tab->activate();
    EXPECT_FALSE(poster->notice());
    EXPECT_FALSE(tab->shown());
    EXPECT_EQ(poster->reopenID(), sketch);
    EXPECT_EQ(poster->reopenTick(), tick + 1);
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.at(0).at(0).toUuid(), sketch);
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
