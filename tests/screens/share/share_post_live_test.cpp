// A post from the recording screen's sheets to a real AT Protocol server on 127.0.0.1 (the rig
// in scripts/rigs/30-atproto.sh), driven by clicks and typing in an offscreen window: share →
// post → sign in → caption → POST, then the POSTED tab, both records read back and the draft
// gone.
#include "kit/pullout_tabs.h"
#include "share_fixture.h"
#include "sheet_view.h"

#include <QJsonArray>
#include <QUrlQuery>

using namespace sorv;
using namespace sorv::test;
using namespace std::chrono_literals;

namespace {

class SharePostLive : public ::testing::Test, public ShareFixture {
protected:
    void SetUp() override
    {
        pds = qEnvironmentVariable("SORV_ATPROTO_PDS_URL");
        handle = qEnvironmentVariable("SORV_ATPROTO_HANDLE");
        password = qEnvironmentVariable("SORV_ATPROTO_APP_PASSWORD");
        if (pds.isEmpty() || handle.isEmpty() || password.isEmpty() ||
            qEnvironmentVariableIsEmpty("SORV_ATPROTO_PLC_URL"))
            GTEST_SKIP() << "no AT Protocol server: run scripts/rigs/30-atproto.sh (scripts/test starts it)";
        QXSocial::Config c = QXSocial::defaultConfig();
        c.publicApiBase = pds;
        c.plcDirectoryBase = qEnvironmentVariable("SORV_ATPROTO_PLC_URL") + "/";
        c.serviceName = "test.sorv.social.s" + QUuid::createUuid().toString(QUuid::Id128).left(12);
        c.allowPlainHttp = true;
        QXSocial::setConfigOverride(c);
        network->real = true;
    }

    QJsonObject record(const QString& uri)
    {
        const QStringList parts = uri.mid(5).split('/');
        QUrlQuery q;
        q.addQueryItem("repo", parts[0]);
        q.addQueryItem("collection", parts[1]);
        q.addQueryItem("rkey", parts[2]);
        return QXSocial::request(pds + "/xrpc/com.atproto.repo.getRecord?" + q.toString(QUrl::FullyEncoded), "GET",
                                 std::nullopt, {})
            .value("value")
            .toObject();
    }

    QString pds, handle, password;
};

} // namespace

TEST_F(SharePostLive, PostFromTheSheetsLandsInTheRepository)
{
    openWithAudio("night idea", 3.0);
    SheetView view(share.get());

    ASSERT_TRUE(view.click("shareButton"));
    ASSERT_TRUE(view.click("shareTarget2"));
    time.advance(350ms);
    ASSERT_EQ(view.sheet(), "signIn");
    view.find("handleField")->setProperty("text", "");
    ASSERT_TRUE(view.type("handleField", handle));
    ASSERT_TRUE(view.type("passwordField", password));
    ASSERT_TRUE(view.click("signInButton"));
    time.advance(350ms);
    ASSERT_EQ(view.sheet(), "compose");
    ASSERT_TRUE(view.type("captionField", "first light #demo"));
    ASSERT_TRUE(view.click("postButton"));
    render();
    ASSERT_TRUE(waitFor([&] { return poster.stage() == SocialPostStage::idle() && poster.notice(); }))
        << share->failureLine().toStdString();

    const auto tab =
        postTab({poster.stage(), poster.owner(), poster.composeFor(), poster.notice(), poster.noticeOwner()});
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->kicker, "POSTED");
    EXPECT_EQ(view.sheet(), "") << "the posted notice closed the compose sheet";
    EXPECT_EQ(poster.draftFor(id()), "") << "the posted caption's draft is gone";

    ASSERT_TRUE(network->posted);
    const QJsonObject drop = record(network->posted->dropURI);
    EXPECT_EQ(drop.value("text").toString(), "first light #demo");
    EXPECT_EQ(drop.value("durationMs").toInteger(), 3000);
    EXPECT_TRUE(drop.contains("media"));
    EXPECT_TRUE(drop.contains("preview"));
    const QJsonObject feedPost = record(network->posted->postURI);
    EXPECT_TRUE(feedPost.value("text").toString().startsWith("first light"));
    EXPECT_EQ(feedPost.value("$type").toString(), "app.bsky.feed.post");
    QXSocial::signOut();
}
