// J: the AUDIO sheet's INPUT list does what it shows, for a musician on JACK. The first launch is
// wired to the hardware and the user patches a synth ("sine") into the app by hand; at the next
// launch that routing stands, and the sheet's picks change it: "metro" becomes the input in place
// of the app's own hardware input, the synth the user patched stays (and is named), "System
// Default" brings the physical capture ports back in place of "metro". Each pick is logged, and
// "Active route" names what is connected.
#include "app/sorv_app.h"
#include "journeys/support/first_take.h"
#include "journeys/support/journey_app.h"
#include "jack_rig.h"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

const std::string kIn0 = "Sorv:inport 0";
const std::string kIn1 = "Sorv:inport 1";

bool feeds(const JackTestClient& client, const std::string& source)
{
    return client.connected(source + ":out_1", kIn0) && client.connected(source + ":out_2", kIn1);
}

bool hardwareFeeds(const JackTestClient& client)
{
    return client.connected("system:capture_1", kIn0) && client.connected("system:capture_2", kIn1);
}

QString activeRoute(JourneyApp& app)
{
    QQuickItem* value = app.item(QStringLiteral("value:Active route"));
    return value ? value->property("text").toString() : QString();
}

} // namespace

TEST(Journey, InputPick)
{
    LiveServer server;
    ASSERT_TRUE(server.ready()) << server.failure();
    ServerEnv env(server.name());
    const std::string sine = "sine-" + std::to_string(::getpid()), metro = "metro-" + std::to_string(::getpid());
    JackTestClient synth(server.name(), 0.1, sine), click(server.name(), 0.1, metro);
    ASSERT_TRUE(synth.ok() && click.ok());
    synth.playSine(440, 0.5f);
    click.playSine(880, 0.5f);

    JourneyApp app;
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openRecordingScreen(app)) << app.log().toStdString();
    ASSERT_TRUE(app.waitFor([&] { return hardwareFeeds(synth); })) << "the first launch is wired to the hardware";
    ASSERT_TRUE(synth.connect(sine + ":out_1", kIn0) && synth.connect(sine + ":out_2", kIn1));
    ASSERT_TRUE(app.waitFor([&] { return feeds(synth, sine); }));
    app.quit();

    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openRecordingScreen(app)) << app.log().toStdString();
    ASSERT_TRUE(app.waitFor([&] { return feeds(synth, sine) && hardwareFeeds(synth); })) << "the routing came back";

    ASSERT_TRUE(app.click(QStringLiteral("topBar.audioSettings")));
    ASSERT_TRUE(app.click(QString::fromStdString("input:" + metro))) << "no row for " << metro;
    EXPECT_TRUE(app.waitFor([&] { return feeds(click, metro); })) << "the pick changed nothing in JACK";
    EXPECT_TRUE(app.waitFor([&] { return !click.connected("system:capture_1", kIn0); }))
        << "the app's own hardware input is replaced";
    EXPECT_FALSE(click.connected("system:capture_2", kIn1));
    EXPECT_TRUE(feeds(synth, sine)) << "the synth the user patched stays";
    const QString both = QString::fromStdString(metro + " + " + sine);
    EXPECT_TRUE(app.waitFor([&] { return activeRoute(app) == both; })) << activeRoute(app).toStdString();
    EXPECT_TRUE(app.waitForEvent(QStringLiteral("audio.input"), 1)) << app.log().toStdString();

    ASSERT_TRUE(app.click(QStringLiteral("input:System Default")));
    EXPECT_TRUE(app.waitFor([&] { return hardwareFeeds(click); })) << "System Default is the physical capture ports";
    EXPECT_TRUE(app.waitFor([&] { return click.connections(metro + ":out_1").empty(); }));
    EXPECT_TRUE(click.connections(metro + ":out_2").empty());
    EXPECT_TRUE(feeds(synth, sine));
    const QString hardware = QString::fromStdString("system + " + sine);
    EXPECT_TRUE(app.waitFor([&] { return activeRoute(app) == hardware; })) << activeRoute(app).toStdString();
    EXPECT_TRUE(app.waitForEvent(QStringLiteral("audio.input"), 2)) << app.log().toStdString();
    EXPECT_TRUE(app.screenshot(QStringLiteral("input-pick")));
}
