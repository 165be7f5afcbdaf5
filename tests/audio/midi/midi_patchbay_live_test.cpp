// Live: the MIDI controller on the process's JACK client, as the app runs it. MIDI comes up with
// a server started after the app, as the audio does. On JACK the patchbay is the user's: the
// physical sources (keyboards) are connected as the app first meets them, a program's MIDI
// outputs (a DAW's "MMC out") are not, a connection the user removed stays removed while ports
// come and go, and the app's own connections are remembered by port name for the next launch.
// A peer that leaves and comes back (a synth restarted, a keyboard plugged in again) is connected
// again each time, audio and MIDI, and stays remembered through the user's other re-patches.
// While the client rests out of the server's graph (no screen runs an engine), a keyboard plugged
// in meanwhile is followed, and its notes heard, once a screen's device opens.

#include "audio/midi/sorv_midi.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/jack_client.h"
#include "platform/base/settings.h"

#include "event_wait.h"
#include "jack_midi_sender.h"
#include "jack_rig.h"
#include "stored_jack_settings.h"
#include "support/live_jack.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

using namespace sorv;
using namespace sorv::test;

namespace {

std::string uniqueName(const char* what)
{
    return uniqueJackName("sorv-mp", what);
}

// The app's JACK client and its MIDI controller, started as the app starts them.
struct App {
    std::shared_ptr<JackClient> jack;
    std::unique_ptr<SorvMIDI> midi;

    App(const std::string& name, StoredJackSettings& stored, std::optional<std::chrono::milliseconds> restAfter = {})
        : jack(startJackClient(name, stored.services(), restAfter)),
          midi(std::make_unique<SorvMIDI>(makeJACKMIDIPorts(jack)))
    {
        midi->start();
    }
    ~App()
    {
        midi.reset();
        jack->retire();
    }
    bool lists(const std::string& port) const { return midi->sources().contains(QString::fromStdString(port)); }
};

// On the live server, with the user's settings cleared and nothing remembered yet.
class MIDIPatchbayOnTheServer : public LiveJackTest {
protected:
    void SetUp() override
    {
        LiveJackTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Settings::user()->clear();
    }

    StoredJackSettings stored;
    const std::string name = uniqueName("app");
};

} // namespace

TEST(MIDIPatchbayLive, MIDIComesUpWithAServerStartedAfterTheApp)
{
    JackServer server(uniqueName("late"));
    ServerEnv env(server.name());
    Settings::user()->clear();
    StoredJackSettings stored;
    const std::string name = uniqueName("app");
    int records = 0;
    App app(name, stored);
    app.midi->setOnAction([&](SorvMIDIAction a) { records += a == SorvMIDIAction::record; });
    spin(1000); // the app runs a while with no server
    EXPECT_FALSE(app.midi->started());

    ASSERT_TRUE(server.start()) << server.failure();
    ASSERT_TRUE(waitUntil([&] { return app.midi->started(); }, kPatienceMs)) << "MIDI never came up with the server";
    JackMIDISender keyboard(uniqueName("keyboard").c_str(), "out", true);
    ASSERT_TRUE(keyboard.ok());
    EXPECT_TRUE(jack_port_by_name(app.jack->handle(), (name + ":SorvIn").c_str()));
    ASSERT_TRUE(waitUntil([&] { return keyboard.connected() && app.lists(keyboard.portName()); }, kPatienceMs));
    keyboard.play(36);
    EXPECT_TRUE(waitUntil([&] { return records == 1; }, kPatienceMs));
}

// A screen's render: silence, counting its blocks.
static void silence(void* blocks, const AudioBlock& block) noexcept
{
    for (unsigned c = 0; c < block.outputChannels; ++c)
        std::fill_n(block.out[c], block.frames, 0.0f);
    static_cast<std::atomic<int>*>(blocks)->fetch_add(1);
}

TEST_F(MIDIPatchbayOnTheServer, AKeyboardPluggedInWhileTheClientRestsIsFollowedAndHeardOnceAScreenRuns)
{
    App app(name, stored, std::chrono::milliseconds(200));
    int records = 0;
    app.midi->setOnAction([&](SorvMIDIAction a) { records += a == SorvMIDIAction::record; });
    ASSERT_TRUE(waitUntil([&] { return app.midi->started(); }, kPatienceMs));
    // A recording screen's device, as the engine opens it.
    std::atomic<int> blocks{0};
    const auto openScreen = [&] {
        std::unique_ptr<AudioDevice> screen = makeSystemAudioDevice(app.jack);
        AudioDeviceConfig config;
        config.clientName = name;
        const bool running = screen->open(config, &silence, &blocks) == AudioDeviceStatus::ok &&
            screen->start() == AudioDeviceStatus::ok;
        return running ? std::move(screen) : nullptr;
    };
    ASSERT_TRUE(openScreen()) << "a sketch shown, then left for the library";
    ASSERT_TRUE(waitUntil([&] { return app.jack->isResting(); }, kPatienceMs));
    JackMIDISender keyboard(uniqueName("keyboard").c_str(), "out", true);
    ASSERT_TRUE(keyboard.ok());

    const std::unique_ptr<AudioDevice> screen = openScreen();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return keyboard.connected() && app.lists(keyboard.portName()); }, kPatienceMs))
        << "the keyboard met while the client rested is followed";
    // The server runs the connection from a cycle of its own choosing: played once the client has
    // run a few more.
    const int connectedAt = blocks.load();
    ASSERT_TRUE(waitUntil([&] { return blocks.load() > connectedAt + 4; }, kPatienceMs));
    keyboard.play(36);
    EXPECT_TRUE(waitUntil([&] { return records == 1; }, kPatienceMs)) << "its note is heard";
    screen->close();
}

TEST_F(MIDIPatchbayOnTheServer, PhysicalSourcesAreFollowedAndTheUsersPatchbayStands)
{
    const std::string in = name + ":SorvIn";
    JackMIDISender keyboard(uniqueName("keyboard").c_str(), "out", true);
    JackMIDISender daw(uniqueName("daw").c_str(), "MMC out");
    ASSERT_TRUE(keyboard.ok() && daw.ok());
    {
        App app(name, stored);
        ASSERT_TRUE(waitUntil([&] { return app.midi->started(); }, kPatienceMs));
        ASSERT_TRUE(waitUntil([&] { return app.lists(keyboard.portName()); }, kPatienceMs)) << "the keyboard is followed";
        EXPECT_FALSE(daw.connected()) << "a program's MIDI output is the user's to connect";

        // The user takes the keyboard out of the app and patches the DAW in by hand.
        jack_client_t* patch = app.jack->handle();
        ASSERT_EQ(jack_disconnect(patch, keyboard.portName().c_str(), in.c_str()), 0);
        ASSERT_EQ(jack_connect(patch, daw.portName().c_str(), in.c_str()), 0);
        ASSERT_TRUE(waitUntil([&] { return stored.holds("SorvIn", daw.portName()); }, kPatienceMs));
        EXPECT_FALSE(stored.holds("SorvIn", keyboard.portName()));

        // Ports come and go: a second keyboard is plugged in, a program opens and closes.
        JackMIDISender second(uniqueName("keyboard").c_str(), "out", true);
        { JackMIDISender passing(uniqueName("passing").c_str(), "out"); }
        ASSERT_TRUE(waitUntil([&] { return app.lists(second.portName()); }, kPatienceMs)) << "a new keyboard is followed";
        EXPECT_FALSE(keyboard.connected()) << "a connection the user removed stays removed";
        EXPECT_TRUE(daw.connected());
        EXPECT_FALSE(app.lists(keyboard.portName()));
    }
    // The next launch: the user's patchbay as it was left.
    App again(name, stored);
    ASSERT_TRUE(waitUntil([&] { return again.midi->started(); }, kPatienceMs));
    ASSERT_TRUE(waitUntil([&] { return again.lists(daw.portName()); }, kPatienceMs)) << "remembered by port name";
    EXPECT_FALSE(keyboard.connected()) << "a keyboard met before is not followed again";
}

TEST_F(MIDIPatchbayOnTheServer, APeerThatLeavesAndComesBackIsConnectedAgainAndStaysRemembered)
{
    const std::string tone = uniqueName("tone"), keys = uniqueName("keyboard"), monitor = uniqueName("monitor");
    const std::string in0 = name + ":inport 0", in1 = name + ":inport 1", out1 = name + ":outport 1";
    auto synth = std::make_unique<JackTestClient>(serverName(), 0.1, tone);
    auto keyboard = std::make_unique<JackMIDISender>(keys.c_str(), "out", true);
    JackTestClient user(serverName(), 0.1, monitor);
    ASSERT_TRUE(synth->ok() && keyboard->ok() && user.ok());
    const auto wired = [&] {
        return user.connected(tone + ":out_1", in0) && user.connected(tone + ":out_2", in1) && keyboard->connected();
    };
    const auto remembered = [&] {
        return stored.holds("inport 0", tone + ":out_1") && stored.holds("inport 1", tone + ":out_2") &&
            stored.holds("SorvIn", keys + ":out");
    };
    // The user patches the app's second output somewhere else and back (from a patchbay of
    // their own), which has the app remember its connections as they are then.
    const auto repatch = [&] {
        const std::string monitored = user.portName("in_2");
        if (!user.connect(out1, monitored) ||
            !waitUntil([&] { return stored.holds("outport 1", monitored); }, kPatienceMs))
            return false;
        return user.disconnect(out1, monitored) &&
            waitUntil([&] { return !stored.holds("outport 1", monitored); }, kPatienceMs);
    };
    {
        App app(name, stored);
        ASSERT_TRUE(waitUntil([&] { return app.midi->started(); }, kPatienceMs));
        app.jack->useInput("");
        app.jack->selectInput(tone); // the INPUT picked
        ASSERT_TRUE(waitUntil(wired, kPatienceMs)) << "the pick and the keyboard are connected";
        ASSERT_TRUE(waitUntil(remembered, kPatienceMs));

        for (int round = 0; round < 2; ++round) {
            synth.reset(); // the synth is killed, the keyboard unplugged
            keyboard.reset();
            ASSERT_TRUE(repatch()) << "round " << round;
            EXPECT_TRUE(remembered()) << "a peer that went away is remembered, round " << round;

            synth = std::make_unique<JackTestClient>(serverName(), 0.1, tone);
            keyboard = std::make_unique<JackMIDISender>(keys.c_str(), "out", true);
            ASSERT_TRUE(synth->ok() && keyboard->ok());
            EXPECT_TRUE(waitUntil(wired, kPatienceMs)) << "a peer that came back is connected again, round " << round;
            EXPECT_TRUE(waitUntil([&] { return app.lists(keyboard->portName()); }, kPatienceMs));
            ASSERT_TRUE(repatch());
            EXPECT_TRUE(remembered()) << "round " << round;
        }
    }
    // The next launch makes them again.
    App again(name, stored);
    ASSERT_TRUE(waitUntil([&] { return again.midi->started(); }, kPatienceMs));
    EXPECT_TRUE(waitUntil(wired, kPatienceMs)) << "remembered after a relaunch";
}
