// A post from the real recording screen to the local AT Protocol server (scripts/rigs/30-atproto.sh),
// its app password kept in the rig's Secret Service (20-secret-service.sh), driven by clicks and
// typing on an offscreen window: share → post → sign in → caption → POST, then the POSTED notice,
// both records read back and the draft gone.
#include "../../social/atproto_rig.h"
#include "share_screen_fixture.h"
#include "support/missing_server.h"
#include "support/patience.h"

using namespace sorv;
using namespace sorv::test;
using namespace std::chrono_literals;

namespace {

class SharePostLive : public ::testing::Test, public ShareScreenFixture {
protected:
    void SetUp() override
    {
        const std::optional<AtprotoRig> found = AtprotoRig::fromEnvironment();
        if (!found)
            SORV_MISSING_SERVER(kNoAtprotoRig);
        if (!secretServiceRunning())
            SORV_MISSING_SERVER(kNoSecretServiceRig);
        rig = *found;
        // The real network and keyring, under a service name of this test only.
        scope.reset();
        scope = std::make_unique<SocialTestScope>(nullptr, nullptr, rig.config("test.sorv.social.s"));
        network->real = true;
    }
    void TearDown() override
    {
        if (!rig.pds.isEmpty())
            QXSocial::signOut();
    }

    AtprotoRig rig;
};

} // namespace

TEST_F(SharePostLive, APostFromTheScreenLandsInTheRepository)
{
    openWithAudio("night idea", 3.0);
    pickTarget(kPostTarget);
    time.advance(350ms);
    ASSERT_EQ(sheet(), "signIn");
    ASSERT_TRUE(view->type("handleField", rig.handle));
    ASSERT_TRUE(view->type("passwordField", rig.password));
    ASSERT_TRUE(view->click("signInButton"));
    ASSERT_TRUE(signInAnswered());
    EXPECT_EQ(QXSocial::loadPassword(rig.handle), rig.password) << "the app password is in the keyring";
    time.advance(350ms);
    ASSERT_EQ(sheet(), "compose");
    ASSERT_TRUE(view->type("captionField", "first light #demo"));
    ASSERT_TRUE(view->click("postButton"));
    render();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scripted.stage() == SocialPostStage::idle() && scripted.notice(); },
                                30000))
        << screen->share().failureLine().toStdString();

    EXPECT_EQ(scripted.notice()->kind, SocialPostNotice::Case::posted) << "the POSTED notice is up";
    EXPECT_EQ(scripted.noticeOwner(), id());
    EXPECT_EQ(sheet(), "") << "the posted notice closed the compose sheet";
    EXPECT_EQ(scripted.draftFor(id()), "") << "the posted caption's draft is gone";

    ASSERT_TRUE(network->posted);
    const QJsonObject drop = rig.record(network->posted->dropURI).value("value").toObject();
    EXPECT_EQ(drop.value("text").toString(), "first light #demo");
    EXPECT_EQ(drop.value("durationMs").toInteger(), 3000);
    EXPECT_TRUE(drop.contains("media"));
    EXPECT_TRUE(drop.contains("preview"));
    const QJsonObject feedPost = rig.record(network->posted->postURI).value("value").toObject();
    EXPECT_TRUE(feedPost.value("text").toString().startsWith("first light"));
    EXPECT_EQ(feedPost.value("$type").toString(), "app.bsky.feed.post");
    EXPECT_TRUE(QTest::qWaitFor([&] { return postFolders().isEmpty(); }, kPatienceMs)) << "the poster removed its folder";
}
