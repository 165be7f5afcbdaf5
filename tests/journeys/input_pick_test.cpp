// J: the AUDIO sheet's INPUT list does what it shows, for a musician on JACK. The first launch is
// wired to the hardware and the user patches a synth ("sine") into the app by hand; at the next
// launch that routing stands, and the sheet's picks change it: "metro" becomes the input in place
// of the app's own hardware input, the synth the user patched stays (and is named), "System
// Default" brings the physical capture ports back in place of "metro". Each pick is logged, and
// "Active route" names what is connected.
// J: the input picked is a synth the user restarts: while it is gone the screen and the log say
// so (a take would record silence); when it is back it is the input again, and the next take
// holds its tone.
#include "app/sorv_app.h"
#include "jack_rig.h"
#include "journeys/support/first_take.h"
#include "journeys/support/journey_app.h"
#include "journeys/support/take_render.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "support/live_jack.h"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <cstdint>
#include <memory>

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

// On the live server, with the synths the user picks from.
using JourneyWithSynths = LiveJackTest;

} // namespace

TEST_F(JourneyWithSynths, InputPick)
{
    const std::string sine = "sine-" + std::to_string(::getpid()), metro = "metro-" + std::to_string(::getpid());
    JackTestClient synth(serverName(), 0.1, sine), click(serverName(), 0.1, metro);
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

TEST_F(JourneyWithSynths, InputPickSurvivesItsClientsRestart)
{
    constexpr double kHz = 660;
    const std::string tone = "tone660-" + std::to_string(::getpid());
    const auto startTone = [&] {
        auto synth = std::make_unique<JackTestClient>(serverName(), 0.1, tone);
        synth->playSine(kHz, 0.5f);
        return synth;
    };
    auto synth = startTone();
    JackTestClient user(serverName(), 0.1);
    ASSERT_TRUE(synth->ok() && user.ok());

    JourneyApp app;
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(openRecordingScreen(app)) << app.log().toStdString();
    ASSERT_TRUE(app.click(QStringLiteral("topBar.audioSettings")));
    ASSERT_TRUE(app.click(QString::fromStdString("input:" + tone))) << "no row for " << tone;
    ASSERT_TRUE(app.waitFor([&] { return feeds(user, tone); })) << "the pick changed nothing in JACK";
    ASSERT_TRUE(app.waitFor([&] { return !hardwareFeeds(user); }));
    const auto sheetClosed = [&] { return app.root().recordingScreens().current()->sheets().presentedSheet().isEmpty(); };
    for (int i = 0; i < 3 && !sheetClosed(); ++i)
        app.key(Qt::Key_Escape);
    ASSERT_TRUE(app.waitFor(sheetClosed)) << "Escape left the audio sheet up";

    // The synth is killed: the screen and the log say the input is gone.
    synth.reset();
    EXPECT_TRUE(app.waitForEvent(QStringLiteral("engine.input.gone"), 1)) << app.log().toStdString();
    QQuickItem* card = app.waitForItem(QStringLiteral("engineCardText"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->property("text").toString(), QStringLiteral("THE INPUT YOU PICKED IS GONE \u2014 TAKES RECORD SILENCE"));
    EXPECT_TRUE(app.screenshot(QStringLiteral("input-gone")));

    // It starts again on the same server: connected again, and the card goes.
    synth = startTone();
    ASSERT_TRUE(synth->ok());
    EXPECT_TRUE(app.waitFor([&] { return feeds(user, tone); })) << "the synth that came back was not connected";
    EXPECT_FALSE(hardwareFeeds(user));
    EXPECT_TRUE(app.waitForEvent(QStringLiteral("engine.input.back"), 1)) << app.log().toStdString();
    EXPECT_TRUE(app.waitFor([&] { return !app.item(QStringLiteral("engineCardText")); }));

    // The next take holds the synth's tone: two seconds of the server's time.
    const QUuid id = app.root().recordingScreens().current()->sketchId();
    QQuickItem* record = app.waitForItem(QStringLiteral("clusterRecord"));
    ASSERT_TRUE(record);
    app.clickAt(record);
    ASSERT_TRUE(app.waitForEvent(QStringLiteral("engine.rec.first"), 1)) << app.log().toStdString();
    const std::uint64_t from = synth->cycles();
    const auto cycles = std::uint64_t(2.0 * synth->sampleRate() / synth->bufferSize());
    ASSERT_TRUE(app.waitFor([&] { return synth->cycles() >= from + cycles; })) << "the server stood still";
    app.clickAt(record);
    ASSERT_TRUE(app.waitForEvent(QStringLiteral("take.save.ok"), 1)) << app.log().toStdString();
    const std::vector<float> take = takeRender(app, id);
    ASSERT_FALSE(take.empty());
    EXPECT_GT(amplitudeAt(take, kHz, user.sampleRate()), 0.2) << "the take is not the synth's tone";
}
