// The ways out on the real recording screen: its view on an offscreen window, driven by clicks and
// keys, its controller in virtual time, and a poster whose network exchange the test scripts.
// The share button, the share targets, sign-in and compose follow one another through the sheet
// host; a post that works keeps its sheet up; leaving drops what was still to come. Renders
// build/screenshots/recording-share-*.png.
#include "share_screen_fixture.h"
#include "support/patience.h"

using namespace sorv;
using namespace sorv::test;
using namespace std::chrono_literals;

namespace {

struct ShareScreen : ::testing::Test, ShareScreenFixture {};

} // namespace

TEST_F(ShareScreen, WithoutAStoredHandleSignInComesFirstThenComposeExactly350msLater)
{
    openWithAudio("night idea", 3.0);
    ASSERT_TRUE(view->click("topBar.share"));
    EXPECT_EQ(sheet(), "shareTargets");
    QQuickItem* frame = view->find("sheetFrame");
    EXPECT_EQ(frame->height(), 320) << "the share targets stand at half the window's height";
    view->shoot("share-targets");

    ASSERT_TRUE(view->click(QStringLiteral("shareTarget%1").arg(kPostTarget)));
    EXPECT_EQ(sheet(), "") << "the targets close as the row is picked";
    time.advance(349ms);
    EXPECT_EQ(sheet(), "");
    time.advance(1ms);
    ASSERT_EQ(sheet(), "signIn");
    EXPECT_EQ(view->find("problemLine")->property("text").toString(), "");
    ASSERT_TRUE(view->type("handleField", "ann.test"));
    ASSERT_TRUE(view->type("passwordField", "abcd-efgh-ijkl-mnop"));
    view->shoot("share-sign-in");

    ASSERT_TRUE(view->click("signInButton"));
    ASSERT_TRUE(signInAnswered());
    EXPECT_EQ(sheet(), "") << "signing in closes the sheet first";
    EXPECT_EQ(QXSocial::savedHandle(), "ann.test");
    time.advance(349ms);
    EXPECT_EQ(sheet(), "");
    time.advance(1ms);
    ASSERT_EQ(sheet(), "compose");
    EXPECT_EQ(scripted.composeFor(), id());
    EXPECT_EQ(view->find("sketchLine")->property("text").toString(), "night idea · 0:03");
    ASSERT_TRUE(view->type("captionField", "first light #demo"));
    EXPECT_EQ(scripted.draftFor(id()), "first light #demo");
    view->shoot("share-compose");

    // Closed, it lets go of the poster's compose target; signed in, the next post skips sign-in.
    ASSERT_TRUE(view->click("sheetCloseButton"));
    EXPECT_EQ(sheet(), "");
    EXPECT_EQ(scripted.composeFor(), std::nullopt);
    pickTarget(kPostTarget);
    time.advance(350ms);
    EXPECT_EQ(sheet(), "compose");
}

TEST_F(ShareScreen, ASignInFailureWhileComposingReturnsToSignInWithTheReason)
{
    openWithAudio("idea");
    openCompose("first take");
    network->outcome = QXSocial::Failure::notSignedIn();
    ASSERT_TRUE(view->click("postButton"));
    render();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() != "compose"; }, kPatienceMs));

    EXPECT_EQ(sheet(), "");
    EXPECT_EQ(scripted.stage(), SocialPostStage::idle()) << "the failure is already cleared";
    EXPECT_EQ(scripted.notice(), std::nullopt) << "the compose sheet was open: no notice";
    time.advance(349ms);
    EXPECT_EQ(sheet(), "");
    time.advance(1ms);
    ASSERT_EQ(sheet(), "signIn");
    EXPECT_EQ(view->find("problemLine")->property("text").toString(), "sign in to bluesky first");
    view->shoot("share-sign-in-reason");

    // Signing in again brings the compose sheet back with the draft.
    ASSERT_TRUE(view->type("passwordField", "abcd-efgh-ijkl-mnop"));
    ASSERT_TRUE(view->click("signInButton"));
    ASSERT_TRUE(signInAnswered());
    EXPECT_EQ(screen->share().signInReason(), "");
    time.advance(350ms);
    ASSERT_EQ(sheet(), "compose");
    EXPECT_EQ(screen->share().caption(), "first take");
    EXPECT_TRUE(postFolders().isEmpty());
}

TEST_F(ShareScreen, ClosingComposeCancelsARenderButNotAnUpload)
{
    openWithAudio("idea");
    openCompose("take one");

    // Rendering: Escape and a click beside the sheet leave it up; its close button cancels the post.
    ASSERT_TRUE(view->click("postButton"));
    EXPECT_EQ(scripted.stage(), SocialPostStage::rendering());
    view->key(Qt::Key_Escape);
    view->clickAt({8, 320});
    EXPECT_EQ(sheet(), "compose");
    ASSERT_TRUE(view->click("sheetCloseButton"));
    EXPECT_EQ(sheet(), "");
    EXPECT_EQ(scripted.stage(), SocialPostStage::idle());
    EXPECT_EQ(scripted.owner(), std::nullopt);
    render();
    EXPECT_EQ(network->calls, 0);
    EXPECT_TRUE(postFolders().isEmpty());

    // Uploading: the same holds, and closing leaves the post to finish in the background.
    pickTarget(kPostTarget);
    time.advance(350ms);
    ASSERT_EQ(sheet(), "compose");
    network->gated = true;
    ASSERT_TRUE(view->click("postButton"));
    render();
    ASSERT_TRUE(QTest::qWaitFor([&] { return network->calls == 1; }, kPatienceMs));
    EXPECT_EQ(scripted.stage(), SocialPostStage::uploading());
    view->key(Qt::Key_Escape);
    view->clickAt({8, 320});
    EXPECT_EQ(sheet(), "compose");
    ASSERT_TRUE(view->click("sheetCloseButton"));
    EXPECT_EQ(sheet(), "");
    EXPECT_EQ(scripted.stage(), SocialPostStage::uploading());
    network->gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scripted.notice().has_value(); }, kPatienceMs));
    EXPECT_EQ(scripted.notice()->kind, SocialPostNotice::Case::posted);
    EXPECT_EQ(scripted.draftFor(id()), "") << "the posted caption's draft is gone";
}

TEST_F(ShareScreen, LeavingDropsPendingHandOversAndCancelsARender)
{
    openWithAudio("idea");
    Settings::user()->setValue(QXSocial::kHandleKey, "ann.test");
    pickTarget(kPostTarget);
    screen->share().startSocialPost("x");
    EXPECT_EQ(scripted.stage(), SocialPostStage::rendering());
    screen->exitCommit();
    EXPECT_EQ(scripted.stage(), SocialPostStage::idle()) << "the render of the sketch left is cancelled";
    time.advance(1000ms);
    offloaded.flush();
    EXPECT_EQ(sheet(), "") << "the compose sheet due 350 ms after the pick never shows";
    EXPECT_FALSE(screen->share().showSocialCompose());
    EXPECT_EQ(network->calls, 0);
    EXPECT_TRUE(postFolders().isEmpty());
}

TEST_F(ShareScreen, OpeningASketchBringsBackItsFailedPostWhenAskedTo)
{
    struct Case {
        QXSocial::Failure failure;
        const char* sheet;
    };
    for (const Case& c :
         {Case{QXSocial::Failure::offline(), "compose"}, Case{QXSocial::Failure::badCredentials(), "signIn"}}) {
        SCOPED_TRACE(c.sheet);
        openWithAudio("idea");
        network->outcome = c.failure;
        screen->share().startSocialPost("x");
        render();
        ASSERT_TRUE(QTest::qWaitFor([&] { return scripted.stage().kind == SocialPostStage::Case::failed; }, kPatienceMs));
        const QUuid sketch = id();
        view.reset();
        screen.reset();
        scripted.reopen(sketch); // the failure's notice, tapped from the library

        open(*store->find(sketch));
        EXPECT_EQ(sheet(), c.sheet);
        EXPECT_EQ(scripted.reopenID(), std::nullopt);
        screen->sheets().dismiss();
        scripted.clearFailure(sketch);
        screen.reset();
    }
}
