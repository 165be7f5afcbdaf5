// J10: a take shared as a post to the local AT Protocol server: share → post → sign in (a wrong
// password refused right there, then the right one, kept in the desktop keyring) → compose →
// POST → the POSTED tab shows, and the drop and the feed post are both in the account's
// repository.
#include "app/sorv_app.h"
#include "journeys/support/first_take.h"
#include "journeys/support/journey_app.h"
#include "journeys/support/tone_rig.h"
#include "screens/recording/recording_screen_controller.h"
#include "screens/recording/recording_screens.h"
#include "social/atproto_rig.h"
#include "social/qx_social_client.h"
#include "social/qx_social_config.h"
#include "social/qx_social_credentials.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTest>
#include <QUrlQuery>

using namespace sorv;
using namespace sorv::test;

namespace {

// The records of one collection of the account, newest first, as the server lists them.
QJsonArray recordsOf(const AtprotoRig& rig, const QString& collection)
{
    QUrlQuery q;
    q.addQueryItem("repo", rig.did);
    q.addQueryItem("collection", collection);
    return QXSocial::request(rig.pds + "/xrpc/com.atproto.repo.listRecords?" + q.toString(QUrl::FullyEncoded), "GET",
                             std::nullopt, {})
        .value("records")
        .toArray();
}

bool anyRecordSays(const QJsonArray& records, const QString& key, const QString& text)
{
    for (const QJsonValue& r : records)
        if (r.toObject().value("value").toObject().value(key).toString().contains(text))
            return true;
    return false;
}

// Empties a text field and types into it, as a user would.
void retype(JourneyApp& app, const QString& field, const QString& text)
{
    ASSERT_TRUE(app.click(field));
    app.key(Qt::Key_A, Qt::ControlModifier);
    app.key(Qt::Key_Backspace);
    app.typeText(text);
}

} // namespace

TEST(Journey, Post)
{
    const std::optional<AtprotoRig> rig = AtprotoRig::fromEnvironment();
    if (!rig)
        GTEST_SKIP() << kNoAtprotoRig;
    if (!secretServiceRunning())
        GTEST_SKIP() << kNoSecretServiceRig;
    // The app's client talks to the rig's servers, under a service name of this journey.
    const QXSocial::Config config = rig->config(QStringLiteral("test.sorv.journey.r"));
    QXSocial::setConfigOverride(config);
    QXSocial::signOut();

    ToneRig sound;
    JourneyApp app;
    ASSERT_NO_FATAL_FAILURE(launchOnANewSketch(app, sound));
    ASSERT_NO_FATAL_FAILURE(recordATake(app));
    RecordingScreenController* screen = app.root().recordingScreens().current();
    ASSERT_TRUE(screen);

    // Share → post: not signed in, so the sign-in sheet comes first.
    ASSERT_TRUE(app.click("topBar.share"));
    ASSERT_TRUE(app.click("shareTarget2"));
    ASSERT_TRUE(app.waitForItem("handleField")) << "no sign-in sheet";
    retype(app, "handleField", rig->handle);
    retype(app, "passwordField", "not-the-password");
    ASSERT_TRUE(app.click("signInButton"));
    ASSERT_TRUE(app.waitFor([&] {
        QQuickItem* line = app.item("problemLine");
        return line && line->property("text").toString() == "handle or app password rejected";
    })) << "a wrong password was not refused at sign-in";
    EXPECT_FALSE(QXSocial::isSignedIn());
    EXPECT_EQ(screen->sheets().presentedSheet(), "signIn");
    EXPECT_TRUE(app.screenshot("post-sign-in-refused"));

    retype(app, "passwordField", rig->password);
    ASSERT_TRUE(app.click("signInButton"));
    ASSERT_TRUE(app.waitForItem("captionField")) << "no compose sheet after signing in";
    EXPECT_EQ(QXSocial::loadPassword(QXSocial::normalisedHandle(rig->handle)), rig->password)
        << "the app password is in the keyring";

    // Compose → POST.
    const QString caption = "journey light " + QString::number(QDateTime::currentMSecsSinceEpoch());
    ASSERT_TRUE(app.click("captionField"));
    app.typeText(caption);
    ASSERT_TRUE(app.click("postButton"));
    ASSERT_TRUE(app.waitForEvent("social.post", 1, 60000)) << app.log().toStdString();

    // The POSTED tab at the window's edge.
    ASSERT_TRUE(app.waitFor([&] {
        QQuickItem* tab = app.item("pulloutTab0");
        return tab && tab->property("kicker").toString() == "POSTED";
    }, 10000)) << "no POSTED tab";

    // Both records are on the server.
    EXPECT_TRUE(anyRecordSays(recordsOf(*rig, config.serviceName + ".drop"), "text", caption));
    EXPECT_TRUE(anyRecordSays(recordsOf(*rig, "app.bsky.feed.post"), "text", caption));
    EXPECT_TRUE(app.screenshot("post"));
    app.quit();
    QXSocial::signOut();
    QXSocial::setConfigOverride(std::nullopt);
}
