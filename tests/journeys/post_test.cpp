// J10: a take shared as a post to the local AT Protocol server: share → post → sign in (a wrong
// password refused right there, then the right one, kept in the desktop keyring) → compose (it
// says what the feed shows) → POST → the POSTED tab shows, and the drop and the feed post are
// both in the account's repository, the feed post showing the drop's still (no site is set: it
// links to none). Then another account signed in from the terminal with sorv-post: the running
// app's compose sheet names it, and the next POST goes to its repository, not the first one's.
#include "app/sorv_app.h"
#include "journeys/support/first_take.h"
#include "journeys/support/journey_app.h"
#include "journeys/support/tone_rig.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "social/atproto_rig.h"
#include "social/qx_social_client.h"
#include "social/qx_social_config.h"
#include "social/qx_social_credentials.h"
#include "support/missing_server.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace sorv;
using namespace sorv::test;

namespace {

bool anyRecordSays(const QJsonArray& records, const QString& key, const QString& text)
{
    for (const QJsonValue& r : records)
        if (r.toObject().value("value").toObject().value(key).toString().contains(text))
            return true;
    return false;
}

// The value of the record whose `key` holds `text` (empty when none does).
QJsonObject recordSaying(const QJsonArray& records, const QString& key, const QString& text)
{
    for (const QJsonValue& r : records)
        if (r.toObject().value("value").toObject().value(key).toString().contains(text))
            return r.toObject().value("value").toObject();
    return {};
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
        SORV_MISSING_SERVER(kNoAtprotoRig);
    if (!secretServiceRunning())
        SORV_MISSING_SERVER(kNoSecretServiceRig);
    // The app's client talks to the rig's servers, under a service name of this journey.
    const QXSocial::Config config = rig->config(QStringLiteral("test.sorv.journey.r"));
    QXSocial::setConfigOverride(config);
    QXSocial::signOut();

    ToneRig sound;
    JourneyApp app;
    ASSERT_NO_FATAL_FAILURE(launchOnANewSketch(app, sound));
    ASSERT_NO_FATAL_FAILURE(recordATake(app, sound));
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

    // Compose → POST. No site of the maker's is set: the sheet says the feed shows the still.
    QQuickItem* about = app.waitForItem("aboutLine");
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->property("text").toString().endsWith("bluesky shows the still with your words; the take stays in the record."))
        << about->property("text").toString().toStdString();
    const QString caption = "journey light " + QString::number(QDateTime::currentMSecsSinceEpoch());
    ASSERT_TRUE(app.click("captionField"));
    app.typeText(caption);
    ASSERT_TRUE(app.click("postButton"));
    ASSERT_TRUE(app.waitForEvent("social.post", 1, 60000)) << app.log().toStdString();

    // The POSTED tab at the window's edge.
    ASSERT_TRUE(app.waitFor([&] {
        QQuickItem* tab = app.item("pulloutTab0");
        return tab && tab->property("kicker").toString() == "POSTED";
    })) << "no POSTED tab";

    // Both records are on the server, and the feed post shows the drop's still with its alt text.
    const QJsonObject drop = recordSaying(rig->records(rig->did, config.serviceName + ".drop"), "text", caption);
    EXPECT_FALSE(drop.isEmpty());
    const QJsonObject feedPost = recordSaying(rig->records(rig->did, "app.bsky.feed.post"), "text", caption);
    ASSERT_FALSE(feedPost.isEmpty());
    const QJsonObject embed = feedPost.value("embed").toObject();
    EXPECT_EQ(embed.value("$type"), "app.bsky.embed.images") << QJsonDocument(feedPost).toJson().toStdString();
    const QJsonObject still = embed.value("images").toArray().at(0).toObject();
    EXPECT_EQ(still.value("image"), drop.value("preview"));
    EXPECT_EQ(still.value("alt"), "a still of sorv's canvas for a sound drop: " + caption);
    EXPECT_TRUE(app.screenshot("post"));

    // Another account signed in from a terminal while the app runs, the password on stdin.
    storeSocialConfig(config);
    const AtprotoAccount walker = rig->createAccount("walker");
    ASSERT_FALSE(walker.did.isEmpty());
    ASSERT_EQ(runPostTool(SORV_POST_TOOL, {"sign-in", "--handle", walker.handle}, walker.password.toUtf8() + "\n"), 0);

    // The app's compose sheet names that account, and the POST goes to its repository.
    ASSERT_TRUE(app.click("topBar.share"));
    ASSERT_TRUE(app.click("shareTarget2"));
    ASSERT_TRUE(app.waitForItem("captionField")) << "no compose sheet for the account signed in";
    QQuickItem* account = app.waitForItem("accountLine");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->property("text").toString(),
              "posts as @" + walker.handle + " · tagged #pellimar");
    const QString walkerCaption = "journey walker " + QString::number(QDateTime::currentMSecsSinceEpoch());
    ASSERT_TRUE(app.click("captionField"));
    app.typeText(walkerCaption);
    EXPECT_TRUE(app.screenshot("post-other-account"));
    ASSERT_TRUE(app.click("postButton"));
    ASSERT_TRUE(app.waitForEvent("social.post", 2, 60000)) << app.log().toStdString();
    EXPECT_TRUE(anyRecordSays(rig->records(walker.did, config.serviceName + ".drop"), "text", walkerCaption));
    EXPECT_TRUE(anyRecordSays(rig->records(walker.did, "app.bsky.feed.post"), "text", walkerCaption));
    EXPECT_FALSE(anyRecordSays(rig->records(rig->did, "app.bsky.feed.post"), "text", walkerCaption))
        << "posted as the account signed in before";
    app.quit();
    QXSocial::signOut();
    QXSocial::setConfigOverride(std::nullopt);
}
