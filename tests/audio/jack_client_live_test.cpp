// Live: the process's one JACK client on the dummy server: render slots come and go while its
// ports and every connection stay; its connections are remembered for the next launch (never one
// from the client to itself); a server that starts late, goes away and comes back is found again;
// the input picked is the client of exactly that name, in place of the app's own input before.
// A pick is remembered as it is made; a change the server is slow to show, once it shows it; an
// input picked away from and back again is forgotten once the user breaks it. libjack cancelling
// its threads never cuts the client's code short. A client with nothing attached leaves the
// server's graph, is woken no more, and comes back with every connection for the next attach. Clients of one name, opened and closed at once by
// two processes on two servers (the second one a child, child_part.h), are all taken.

#include "support/child_part.h"
#include "event_wait.h"
#include "jack_rig.h"
#include "platform/audio/jack_client.h"
#include "stored_jack_settings.h"
#include "support/captured_output.h"
#include "support/live_jack.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <pthread.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

std::string uniqueName(const char* what)
{
    return uniqueJackName("sorv-jc", what);
}

using StoredConnections = StoredJackSettings;

struct Counter {
    std::atomic<int> blocks{0};
    std::atomic<unsigned> frames{0};
    static void render(void* context, const AudioBlock& block) noexcept
    {
        auto* self = static_cast<Counter*>(context);
        for (unsigned c = 0; c < block.outputChannels; ++c)
            std::fill_n(block.out[c], block.frames, 0.0f);
        self->frames.store(block.frames);
        self->blocks.fetch_add(1);
    }
};

struct Events {
    std::mutex mutex;
    std::vector<AudioDeviceEvent> seen;
    int count(AudioDeviceEvent event)
    {
        std::lock_guard lock(mutex);
        return int(std::count(seen.begin(), seen.end(), event));
    }
};

// Client code on one of libjack's threads that a cancel is asked of while it runs: once armed, it
// waits for the cancel, then notes that it ran to its end.
struct CancelProbe {
    std::atomic<bool> armed{false};
    std::atomic<bool> inside{false};
    std::atomic<pthread_t> thread{};
    std::atomic<bool> cancelAsked{false};
    std::atomic<bool> finished{false};

    void run() noexcept
    {
        if (!armed.exchange(false))
            return;
        thread.store(::pthread_self());
        inside.store(true);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        while (!cancelAsked.load() && std::chrono::steady_clock::now() < deadline) {}
        finished.store(true);
    }
    static void render(void* context, const AudioBlock& block) noexcept
    {
        for (unsigned c = 0; c < block.outputChannels; ++c)
            std::fill_n(block.out[c], block.frames, 0.0f);
        static_cast<CancelProbe*>(context)->run();
    }
};

// On the live server (the late server's test runs one of its own as well).
using JackClientLive = LiveJackTest;

} // namespace

TEST_F(JackClientLive, PortsAndAUsersConnectionOutliveEveryRenderSlot)
{
    const std::string name = uniqueName("slots");
    JackClient client(name, JackClient::rememberingNothing());
    ASSERT_TRUE(client.open());
    // The first open ever is wired to the hardware. The server shows each connection from its
    // next cycle on, which a busy machine may run late.
    JackTestClient user(serverName());
    ASSERT_TRUE(user.ok());
    EXPECT_TRUE(waitUntil(
        [&] {
            return user.connected(name + ":inport 0", "system:capture_1") &&
                user.connected(name + ":outport 1", "system:playback_2");
        },
        kPatienceMs));
    ASSERT_TRUE(user.connect(user.portName("out_1"), name + ":inport 0"));

    Counter witness;
    const int witnessSlot = client.attach(&Counter::render, &witness, false);
    ASSERT_GE(witnessSlot, 0);
    client.enable(witnessSlot);
    const auto detachWitness = qScopeGuard([&] { client.detach(witnessSlot); }); // before the witness goes
    for (int screen = 0; screen < 3; ++screen) {
        Counter counter;
        const int slot = client.attach(&Counter::render, &counter, true);
        ASSERT_GE(slot, 0);
        client.enable(slot);
        ASSERT_TRUE(waitUntil([&] { return counter.blocks.load() > 10; }, kPatienceMs));
        client.detach(slot);
        const int after = counter.blocks.load();
        // The witness renders on: cycles in which the detached slot would have rendered too.
        const int seen = witness.blocks.load();
        ASSERT_TRUE(waitUntil([&] { return witness.blocks.load() > seen + 2; }, kPatienceMs));
        EXPECT_EQ(counter.blocks.load(), after) << "a detached slot never renders again";
        EXPECT_TRUE(user.connected(user.portName("out_1"), name + ":inport 0")) << "screen " << screen;
        EXPECT_TRUE(user.connected(name + ":inport 0", "system:capture_1"));
    }
}

struct HookCounter {
    std::atomic<int> cycles{0};
    static void hook(void* context, jack_nframes_t) noexcept
    {
        static_cast<HookCounter*>(context)->cycles.fetch_add(1);
    }
};

// While no screen or preview plays, the client rests out of the server's graph: the server runs
// its cycles without it (a process hook, MIDI's, keeps no client awake). The server drops a
// resting client's connections; they stay remembered, and an attach brings them all back, a
// peer that left and came back while the client rested included.
TEST_F(JackClientLive, AClientWithNothingAttachedRestsAndComesBackWithItsConnections)
{
    const std::string name = uniqueName("rest");
    StoredConnections settings;
    constexpr auto kRestAfter = std::chrono::milliseconds(300);
    JackClient client(name, settings.services(), kRestAfter);
    ASSERT_TRUE(client.open());
    HookCounter hook;
    ASSERT_GE(client.addProcessHook(&HookCounter::hook, &hook), 0);
    JackTestClient user(serverName());
    ASSERT_TRUE(user.ok());
    ASSERT_TRUE(user.connect(user.portName("out_1"), name + ":inport 1"));
    ASSERT_TRUE(user.connect(name + ":outport 0", user.portName("in_1")));
    const std::string peerName = name + "-peer";
    std::string peerPort;
    {
        JackTestClient peer(serverName(), 0.1, peerName);
        peerPort = peer.portName("out_2");
        ASSERT_TRUE(peer.connect(peerPort, name + ":inport 0"));
        ASSERT_TRUE(waitUntil([&] { return settings.holds("inport 0", peerPort); }, kPatienceMs));
    }
    const auto allConnected = [&] {
        return user.connected(user.portName("out_1"), name + ":inport 1") &&
            user.connected(name + ":outport 0", user.portName("in_1")) &&
            user.connected(name + ":inport 0", "system:capture_1") &&
            user.connected(name + ":outport 1", "system:playback_2") && user.connected(peerPort, name + ":inport 0");
    };

    {
        // A screen's engine keeps it in the graph however long it stays.
        Counter counter;
        const int slot = client.attach(&Counter::render, &counter, true);
        ASSERT_GE(slot, 0);
        client.enable(slot);
        const int blocksPastRest = int(3 * kRestAfter.count() * client.sampleRate() / 1000 / client.bufferFrames());
        ASSERT_TRUE(waitUntil([&] { return counter.blocks.load() > blocksPastRest; }, kPatienceMs));
        EXPECT_FALSE(client.isResting());
        client.detach(slot);
    }
    ASSERT_TRUE(waitUntil([&] { return client.isResting(); }, kPatienceMs));
    // The server goes on with its cycles (the last it ran with the client finish meanwhile).
    const auto serverRuns = [&](int cycles) {
        const jack_nframes_t from = *client.lastCycleFrame();
        return waitUntil([&] { return *client.lastCycleFrame() - from > cycles * client.bufferFrames(); }, kPatienceMs);
    };
    ASSERT_TRUE(serverRuns(20));
    const int hookCycles = hook.cycles.load();
    // The peer comes back while the client rests.
    JackTestClient peer(serverName(), 0.1, peerName);
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(serverRuns(20));
    EXPECT_EQ(hook.cycles.load(), hookCycles) << "a resting client is not woken every period";
    EXPECT_FALSE(user.connected(user.portName("out_1"), name + ":inport 1")) << "out of the graph";
    for (const auto& [ours, peerOf] : {std::pair<std::string, std::string>{"inport 1", user.portName("out_1")},
                                       {"outport 0", user.portName("in_1")},
                                       {"inport 0", "system:capture_1"},
                                       {"inport 0", peerPort}})
        EXPECT_TRUE(settings.holds(ours, peerOf)) << ours << " to " << peerOf << " stays remembered";

    Counter counter;
    const int slot = client.attach(&Counter::render, &counter, true);
    ASSERT_GE(slot, 0);
    EXPECT_FALSE(client.isResting());
    client.enable(slot);
    EXPECT_TRUE(
        waitUntil([&] { return counter.blocks.load() > 10 && hook.cycles.load() > hookCycles + 10; }, kPatienceMs));
    EXPECT_TRUE(waitUntil(allConnected, kPatienceMs)) << "every connection is made again";
    client.detach(slot);
}

// What the INPUT list offers: other clients with audio outputs, each once under its whole name
// (a client's name may hold ':'); not the app's own outputs, and not the physical capture ports,
// which the system default stands for.
TEST_F(JackClientLive, TheInputsAreOtherClientsByTheirWholeNames)
{
    const std::string name = uniqueName("list");
    JackClient client(name, JackClient::rememberingNothing());
    ASSERT_TRUE(client.open());
    const std::string tag = std::to_string(::getpid());
    JackTestClient colon(serverName(), 0.1, "we:ird-" + tag), plain(serverName(), 0.1, "we-" + tag);
    ASSERT_TRUE(colon.ok() && plain.ok());
    std::vector<std::string> names;
    for (const AudioInputInfo& input : client.inputs()) {
        names.push_back(input.name);
        EXPECT_EQ(input.uid, "jack:" + input.name);
    }
    for (const std::string& listed : {"we:ird-" + tag, "we-" + tag})
        EXPECT_EQ(std::count(names.begin(), names.end(), listed), 1) << listed;
    for (const std::string& unlisted : {name, std::string("system"), std::string("we")})
        EXPECT_EQ(std::count(names.begin(), names.end(), unlisted), 0) << unlisted;
}

TEST_F(JackClientLive, ConnectionsAreRememberedForTheNextLaunch)
{
    const std::string name = uniqueName("launch");
    StoredConnections settings;
    JackTestClient user(serverName());
    ASSERT_TRUE(user.ok());
    std::string passingPort;
    {
        JackClient first(name, settings.services());
        ASSERT_TRUE(first.open());
        EXPECT_TRUE(settings.holds("inport 0", "system:capture_1")) << "the first wiring is remembered as it is made";
        ASSERT_TRUE(user.connect(user.portName("out_1"), name + ":inport 1"));
        ASSERT_TRUE(user.connect(name + ":outport 0", user.portName("in_1")));
        // The user breaks one of the app's first connections.
        ASSERT_EQ(jack_disconnect(first.handle(), (name + ":outport 1").c_str(), "system:playback_2"), 0);
        // A peer that leaves with its client stays remembered.
        {
            JackTestClient passing(serverName());
            passingPort = passing.portName("out_2");
            ASSERT_TRUE(passing.connect(passingPort, name + ":inport 0"));
            ASSERT_TRUE(waitUntil([&] { return settings.holds("inport 0", passingPort); }, kPatienceMs));
        }
        // The broken connection is forgotten once it has been judged gone for good.
        ASSERT_TRUE(waitUntil([&] { return !settings.holds("outport 1", "system:playback_2"); }, kPatienceMs));
        // The server tells of the peer's leaving before it tells of a connection made after it:
        // once that one is remembered, the leaving has been looked at.
        ASSERT_TRUE(user.connect(user.portName("out_2"), name + ":inport 1"));
        ASSERT_TRUE(waitUntil([&] { return settings.holds("inport 1", user.portName("out_2")); }, kPatienceMs));
    }
    EXPECT_TRUE(settings.holds("inport 1", user.portName("out_1")));
    EXPECT_TRUE(settings.holds("outport 0", user.portName("in_1")));
    EXPECT_TRUE(settings.holds("inport 0", "system:capture_1"));
    EXPECT_FALSE(settings.holds("outport 1", "system:playback_2"));
    EXPECT_TRUE(settings.holds("inport 0", passingPort)) << "its peer only went away";

    JackClient second(name, settings.services());
    ASSERT_TRUE(second.open());
    EXPECT_TRUE(waitUntil(
        [&] {
            return user.connected(user.portName("out_1"), name + ":inport 1") &&
                user.connected(name + ":outport 0", user.portName("in_1")) &&
                user.connected(name + ":inport 0", "system:capture_1") &&
                user.connected(name + ":outport 0", "system:playback_1");
        },
        kPatienceMs))
        << "the remembered connections are made again";
    EXPECT_FALSE(user.connected(name + ":outport 1", "system:playback_2")) << "a broken connection stays broken";
}

// The app retires its client on the way out while engines may still hold it: the connections are
// remembered then, and nothing is remembered (or opened) afterwards, when the settings are gone.
TEST_F(JackClientLive, ARetiredClientRemembersOnceAndThenCallsNoService)
{
    const std::string name = uniqueName("retire");
    StoredConnections settings;
    std::atomic<int> saves{0};
    JackClient::Services services = settings.services();
    services.saveConnections = [&settings, &saves, save = services.saveConnections](const JackClient::Connections& c) {
        saves.fetch_add(1);
        save(c);
    };
    auto client = std::make_shared<JackClient>(name, services);
    ASSERT_TRUE(client->open());
    JackTestClient user(serverName());
    ASSERT_TRUE(user.ok());
    ASSERT_TRUE(user.connect(user.portName("out_1"), name + ":inport 1"));
    // The server shows it from its next cycle on, which a busy machine may run late.
    ASSERT_TRUE(waitUntil([&] { return user.connected(user.portName("out_1"), name + ":inport 1"); }, kPatienceMs));

    std::shared_ptr<JackClient> engine = client; // an engine still letting go of it
    client->retire();
    EXPECT_TRUE(settings.holds("inport 1", user.portName("out_1"))) << "remembered on the way out";
    EXPECT_FALSE(engine->isOpen());
    EXPECT_FALSE(engine->open()) << "a retired client stays closed";
    const int saved = saves.load();
    client.reset();
    engine.reset(); // the client's threads have ended: nothing can remember from now on
    EXPECT_EQ(saves.load(), saved);
}

TEST_F(JackClientLive, AServerThatStartsLateGoesAwayAndComesBackIsFoundAgain)
{
    JackServer server(uniqueName("server"));
    ServerEnv env(server.name());
    const std::string name = uniqueName("found");
    StoredConnections settings;
    JackClient client(name, settings.services());
    Events events;
    const int id = client.subscribe([&](AudioDeviceEvent event) {
        std::lock_guard lock(events.mutex);
        events.seen.push_back(event);
    });
    EXPECT_FALSE(client.open()) << "no server yet";
    spin(1500); // the client keeps looking, with pauses

    ASSERT_TRUE(server.start()) << server.failure();
    ASSERT_TRUE(waitUntil([&] { return events.count(AudioDeviceEvent::interruptionEnded) == 1; }, kPatienceMs));
    EXPECT_TRUE(client.isOpen());
    Counter counter;
    const int slot = client.attach(&Counter::render, &counter, true);
    client.enable(slot);
    ASSERT_TRUE(waitUntil([&] { return counter.blocks.load() > 10; }, kPatienceMs));
    {
        JackTestClient user(server.name());
        ASSERT_TRUE(user.connected(name + ":inport 0", "system:capture_1"));
    }

    server.kill();
    ASSERT_TRUE(waitUntil([&] { return events.count(AudioDeviceEvent::serverGone) == 1; }, kPatienceMs));
    EXPECT_FALSE(client.isOpen());
    client.detach(slot);

    ASSERT_TRUE(server.start()) << server.failure();
    ASSERT_TRUE(waitUntil([&] { return events.count(AudioDeviceEvent::interruptionEnded) == 2; }, kPatienceMs));
    JackTestClient user(server.name());
    EXPECT_TRUE(waitUntil(
        [&] {
            return user.connected(name + ":inport 0", "system:capture_1") &&
                user.connected(name + ":outport 1", "system:playback_2");
        },
        kPatienceMs))
        << "its connections are made again";
    client.unsubscribe(id);
}

// The server shows a connection from the cycle that switches to its new graph, which a busy
// machine may run long after the connection's notice; here a client whose cycle stalls holds that
// switch back (its server waits long for a late client). What the user changed meanwhile is
// remembered, and told to the port subscribers, once the server shows it: a connection made, then
// the same one broken.
TEST_F(JackClientLive, AChangeTheServerIsSlowToShowIsRememberedAndToldOnceShown)
{
    JackServer server(uniqueName("slow"), 256, 30000);
    ASSERT_TRUE(server.start()) << server.failure();
    ServerEnv env(server.name());
    const std::string name = uniqueName("slow");
    StoredConnections settings;
    JackClient client(name, settings.services());
    ASSERT_TRUE(client.open());
    JackTestClient user(server.name());
    ASSERT_TRUE(user.ok());
    const std::string source = user.portName("out_1"), input = name + ":inport 1";
    std::atomic<int> toldShown{-1}; // whether the connection showed at the subscribers' latest call
    const int id = client.subscribePorts([&] { toldShown.store(user.connected(source, input)); });
    for (const bool made : {true, false}) {
        const std::uint64_t stalls = user.stallsBegun();
        user.stallOnce(3000);
        ASSERT_TRUE(waitUntil([&] { return user.stallsBegun() > stalls; }, kPatienceMs));
        ASSERT_TRUE(made ? user.connect(source, input) : user.disconnect(source, input));
        ASSERT_TRUE(waitUntil([&] { return user.connected(source, input) == made; }, kPatienceMs));
        EXPECT_TRUE(waitUntil([&] { return settings.holds("inport 1", source) == made; }, kPatienceMs))
            << (made ? "made" : "broken") << " while the server was slow to show it";
        EXPECT_TRUE(waitUntil([&] { return toldShown.load() == int(made); }, kPatienceMs))
            << "the port subscribers were last told before the server showed it " << (made ? "made" : "broken");
    }
    client.unsubscribePorts(id);
}

// libjack cancels its threads as the client deactivates or closes (the app's quit), at whatever
// instruction they are: a cancel that comes while the client's own code runs on one of them waits
// until that code is done, and the process lives on.
TEST_F(JackClientLive, ACancelWhileTheClientsCodeRunsWaitsUntilItIsDone)
{
    const struct {
        const char* where;
        bool renderSlot; // else a port subscriber, on the notification thread
    } cases[] = {{"a render slot in the process cycle", true}, {"a port subscriber", false}};
    for (const auto& place : cases) {
        SCOPED_TRACE(place.where);
        // Its own server, as a client's thread cancelled while the client stays holds it up.
        JackServer server(uniqueName("cancel"));
        ASSERT_TRUE(server.start()) << server.failure();
        ServerEnv env(server.name());
        const std::string name = uniqueName("cancel");
        CancelProbe probe;
        JackClient client(name, JackClient::rememberingNothing());
        ASSERT_TRUE(client.open());
        int subscription = 0;
        if (place.renderSlot) {
            const int slot = client.attach(&CancelProbe::render, &probe, false);
            ASSERT_GE(slot, 0);
            probe.armed.store(true);
            client.enable(slot);
        } else {
            subscription = client.subscribePorts([&probe] { probe.run(); });
            probe.armed.store(true);
            ASSERT_GE(client.registerPort("told", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput), 0);
        }
        ASSERT_TRUE(waitUntil([&] { return probe.inside.load(); }, kPatienceMs));
        const int asked = ::pthread_cancel(probe.thread.load());
        probe.cancelAsked.store(true);
        ASSERT_EQ(asked, 0);
        EXPECT_TRUE(waitUntil([&] { return probe.finished.load(); }, kPatienceMs)) << "cut short by the cancel";
        if (!place.renderSlot)
            client.unsubscribePorts(subscription);
        // Before the client closes: with one of the client's threads gone, the server would wait
        // on it in vain.
        server.kill();
    }
}

// What libjack says while no server answers ("Cannot connect to server socket …") goes to the
// event log, not standard error, and each message once however often the client looks; once a
// server has answered, the next time it is away its messages are logged once again.
TEST_F(JackClientLive, LibjacksMessagesAreLoggedOnceEachWhileNoServerAnswers)
{
    JackServer server(uniqueName("quiet"));
    ServerEnv env(server.name());
    const std::string name = uniqueName("quiet");
    JackClient client(name, JackClient::rememberingNothing());
    const auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    const std::string cannot = "jack.error  Cannot connect to server socket err = ";
    Events events;
    const int id = client.subscribe([&](AudioDeviceEvent event) {
        std::lock_guard lock(events.mutex);
        events.seen.push_back(event);
    });

    // One capture over two times away: the client's own watcher looks too, whenever it likes.
    CapturedOutput captured;
    for (int look = 0; look < 3; ++look)
        EXPECT_FALSE(client.open()) << "no server yet";
    ASSERT_TRUE(server.start()) << server.failure();
    ASSERT_TRUE(waitUntil([&] { return client.isOpen(); }, kPatienceMs));
    server.kill();
    ASSERT_TRUE(waitUntil([&] { return events.count(AudioDeviceEvent::serverGone) == 1; }, kPatienceMs));
    for (int look = 0; look < 3; ++look)
        EXPECT_FALSE(client.open());
    client.unsubscribe(id);
    const auto [out, err] = captured.release();
    EXPECT_EQ(count(out, cannot), 2) << "once while it was away each time\n" << out;
    EXPECT_EQ(count(out, "jack.error  jack server is not running"), 2) << out;
    EXPECT_EQ(err.find("Cannot connect"), std::string::npos) << err;
    EXPECT_EQ(err.find("server is not running"), std::string::npos) << err;
}

// A client's name is no pattern: the input picked is the client of exactly that name, whatever
// characters it holds, and not one whose name the pattern would match (opened first, so its ports
// come first). Each pick replaces the app's own input before it: the hardware, then the last pick.
TEST_F(JackClientLive, APickedInputIsTheClientOfExactlyThatName)
{
    const std::string name = uniqueName("exact");
    JackClient client(name, JackClient::rememberingNothing());
    ASSERT_TRUE(client.open());
    client.useInput(""); // the first open's wiring: the physical capture ports
    const std::string tag = "-" + std::to_string(::getpid());
    const struct {
        std::string wanted;
        std::string lookalike; // matched by "^" + wanted + ":" as a regular expression
    } cases[] = {
        {"a.b*c(" + tag, "aXbbc(" + tag},
        {"x|y" + tag, "y" + tag},
        {"^Sorv" + tag, "Sorv" + tag},
        {"br[ack]et" + tag, "braet" + tag},
    };
    std::vector<std::unique_ptr<JackTestClient>> clients;
    std::string before = "system";
    for (const auto& c : cases) {
        auto lookalike = std::make_unique<JackTestClient>(serverName(), 0.1, c.lookalike);
        auto wanted = std::make_unique<JackTestClient>(serverName(), 0.1, c.wanted);
        ASSERT_TRUE(lookalike->ok() && wanted->ok()) << c.wanted;
        ASSERT_EQ(wanted->name(), c.wanted);
        client.selectInput(c.wanted);
        // A connection shows from the server's next cycle on, and a cycle may come between two of
        // the pick's connections.
        EXPECT_TRUE(waitUntil(
            [&] {
                return client.inputPeers() == std::vector<std::string>{c.wanted} &&
                    wanted->connected(c.wanted + ":out_1", name + ":inport 0") &&
                    wanted->connected(c.wanted + ":out_2", name + ":inport 1");
            },
            kPatienceMs))
            << c.wanted << " after " << before << ": inport 0 has "
            << testing::PrintToString(wanted->connections(name + ":inport 0")) << ", inport 1 has "
            << testing::PrintToString(wanted->connections(name + ":inport 1"));
        EXPECT_TRUE(lookalike->connections(c.lookalike + ":out_1").empty()) << c.wanted << " wired " << c.lookalike;
        EXPECT_TRUE(lookalike->connections(c.lookalike + ":out_2").empty()) << c.wanted << " wired " << c.lookalike;
        before = c.wanted;
        clients.push_back(std::move(lookalike));
        clients.push_back(std::move(wanted));
    }
}

// At a relaunch the routing the app left (its first wiring to the hardware, and a synth the user
// patched in by hand) stands for the engine's stored choice. The next pick makes exactly the
// client picked the input in place of the app's own one and leaves the user's synth; the system
// default is the physical capture ports again. What feeds the inputs is named, the pick first.
TEST_F(JackClientLive, APickAfterARelaunchReplacesTheAppsOwnInputAndLeavesTheUsers)
{
    const std::string name = uniqueName("pick");
    const std::string in0 = name + ":inport 0", in1 = name + ":inport 1";
    StoredConnections settings;
    JackTestClient synth(serverName(), 0.1, uniqueName("synth"));
    JackTestClient metro(serverName(), 0.1, uniqueName("metro"));
    ASSERT_TRUE(synth.ok() && metro.ok());
    {
        JackClient first(name, settings.services());
        ASSERT_TRUE(first.open());
        first.useInput("");
        ASSERT_TRUE(synth.connect(synth.portName("out_1"), in0));
        ASSERT_TRUE(synth.connect(synth.portName("out_2"), in1));
        ASSERT_TRUE(waitUntil([&] { return settings.holds("inport 1", synth.portName("out_2")); }, kPatienceMs));
    }
    JackClient again(name, settings.services());
    ASSERT_TRUE(again.open());
    again.useInput(""); // the engine opens with its stored choice: the routing stands
    using Peers = std::vector<std::string>;
    ASSERT_TRUE(waitUntil([&] { return again.inputPeers() == Peers{"system", synth.name()}; }, kPatienceMs));
    EXPECT_TRUE(synth.connected(synth.portName("out_1"), in0));
    EXPECT_TRUE(synth.connected("system:capture_1", in0));

    again.selectInput(metro.name());
    // The pick's last connection shows once the ones asked for before it do.
    EXPECT_TRUE(waitUntil([&] { return again.inputPeers() == Peers{metro.name(), synth.name()}; }, kPatienceMs));
    EXPECT_TRUE(waitUntil(
        [&] { return metro.connected(metro.portName("out_1"), in0) && metro.connected(metro.portName("out_2"), in1); },
        kPatienceMs));
    EXPECT_FALSE(metro.connected("system:capture_1", in0)) << "the app's own input before is replaced";
    EXPECT_FALSE(metro.connected("system:capture_2", in1));
    EXPECT_TRUE(synth.connected(synth.portName("out_1"), in0)) << "the user's connection stays";
    EXPECT_TRUE(synth.connected(synth.portName("out_2"), in1));

    again.selectInput("");
    EXPECT_TRUE(waitUntil([&] { return again.inputPeers() == Peers{"system", synth.name()}; }, kPatienceMs));
    EXPECT_TRUE(
        waitUntil([&] { return metro.connected("system:capture_1", in0) && metro.connected("system:capture_2", in1); },
                  kPatienceMs));
    EXPECT_TRUE(metro.connections(metro.portName("out_1")).empty());
    EXPECT_TRUE(synth.connected(synth.portName("out_2"), in1));
}

// Another client may patch the app into itself (outport → inport); that feedback is the other
// client's doing: neither remembered nor made again at the next launch, nor when an earlier
// version remembered it.
TEST_F(JackClientLive, AConnectionFromTheClientToItselfIsNeverRememberedNorMade)
{
    const std::string name = uniqueName("self");
    StoredConnections settings;
    settings.stored = JackClient::Connections{{"inport 0", name + ":outport 0"}, {"outport 0", "system:playback_1"}};
    JackTestClient user(serverName());
    ASSERT_TRUE(user.ok());
    {
        JackClient client(name, settings.services());
        ASSERT_TRUE(client.open());
        ASSERT_TRUE(waitUntil([&] { return user.connected(name + ":outport 0", "system:playback_1"); }, kPatienceMs));
        EXPECT_FALSE(user.connected(name + ":outport 0", name + ":inport 0")) << "remembered by an earlier version";
        ASSERT_TRUE(user.connect(name + ":outport 1", name + ":inport 1"));
        ASSERT_TRUE(user.connect(user.portName("out_1"), name + ":inport 0"));
        ASSERT_TRUE(waitUntil([&] { return settings.holds("inport 0", user.portName("out_1")); }, kPatienceMs));
    }
    EXPECT_FALSE(settings.holds("inport 1", name + ":outport 1"));
    EXPECT_FALSE(settings.holds("inport 0", name + ":outport 0"));
    JackClient again(name, settings.services());
    ASSERT_TRUE(again.open());
    ASSERT_TRUE(waitUntil([&] { return user.connected(user.portName("out_1"), name + ":inport 0"); }, kPatienceMs));
    EXPECT_FALSE(user.connected(name + ":outport 1", name + ":inport 1"));
}

// The input the app was left with may be away at the next launch (its program not started yet).
// Once the user picks another, it does not come back when its program starts.
TEST_F(JackClientLive, AnInputPickedAwayFromDoesNotComeBackWithItsClient)
{
    const std::string name = uniqueName("away");
    const std::string metro = uniqueName("me:tro"); // matched as a whole name, though it is gone
    StoredConnections settings;
    settings.stored = JackClient::Connections{{"inport 0", metro + ":out_1"}, {"inport 1", metro + ":out_2"}};
    JackClient client(name, settings.services());
    ASSERT_TRUE(client.open());
    client.useInput(metro); // the stored choice, its client away
    client.selectInput("");
    JackTestClient user(serverName());
    ASSERT_TRUE(waitUntil([&] { return user.connected("system:capture_2", name + ":inport 1"); }, kPatienceMs));
    EXPECT_FALSE(settings.holds("inport 0", metro + ":out_1"));

    JackTestClient back(serverName(), 0.1, metro);
    ASSERT_TRUE(back.ok());
    // A remembered peer that appears is connected by the client's watcher; the system capture
    // ports stand as the input, so it is the user's connection from the test client that is waited for.
    ASSERT_TRUE(user.connect(user.portName("out_1"), name + ":inport 0"));
    ASSERT_TRUE(waitUntil([&] { return settings.holds("inport 0", user.portName("out_1")); }, kPatienceMs));
    EXPECT_TRUE(back.connections(metro + ":out_1").empty()) << "the input picked away from came back";
    EXPECT_TRUE(back.connections(metro + ":out_2").empty());
}

// An input picked away from is forgotten as the pick is made, though the server (slow here, held
// back by a client whose cycle stalls) still shows it connected: so its client, back before the
// server shows it gone, is not connected again.
TEST_F(JackClientLive, AnInputPickedAwayFromIsForgottenBeforeTheServerShowsItGone)
{
    JackServer server(uniqueName("slowpick"), 256, 30000);
    ASSERT_TRUE(server.start()) << server.failure();
    ServerEnv env(server.name());
    const std::string name = uniqueName("slowpick");
    StoredConnections settings;
    JackClient client(name, settings.services());
    ASSERT_TRUE(client.open());
    JackTestClient first(server.name(), 0.1, uniqueName("first")), second(server.name(), 0.1, uniqueName("second"));
    ASSERT_TRUE(first.ok() && second.ok());
    client.useInput("");
    client.selectInput(first.name());
    using Peers = std::vector<std::string>;
    ASSERT_TRUE(waitUntil([&] { return client.inputPeers() == Peers{first.name()}; }, kPatienceMs));

    const std::uint64_t stalls = second.stallsBegun();
    second.stallOnce(3000);
    ASSERT_TRUE(waitUntil([&] { return second.stallsBegun() > stalls; }, kPatienceMs));
    client.selectInput(second.name()); // remembered as it is made
    EXPECT_FALSE(settings.holds("inport 0", first.portName("out_1")));
    EXPECT_FALSE(settings.holds("inport 1", first.portName("out_2")));
    EXPECT_TRUE(settings.holds("inport 0", second.portName("out_1")));
    EXPECT_TRUE(waitUntil([&] { return client.inputPeers() == Peers{second.name()}; }, kPatienceMs));
}

// An input picked away from and back again before the server shows either change (a client
// stalling its cycle holds the switch back) is the client's connection again from then on: once
// the user breaks it in a patchbay it is forgotten, not made again at the next open.
TEST_F(JackClientLive, AnInputPickedAwayAndBackIsForgottenOnceTheUserBreaksIt)
{
    JackServer server(uniqueName("back"), 256, 30000);
    ASSERT_TRUE(server.start()) << server.failure();
    ServerEnv env(server.name());
    const std::string name = uniqueName("back");
    StoredConnections settings;
    JackClient client(name, settings.services());
    ASSERT_TRUE(client.open());
    JackTestClient first(server.name(), 0.1, uniqueName("first")), second(server.name(), 0.1, uniqueName("second"));
    ASSERT_TRUE(first.ok() && second.ok());
    const std::string source = first.portName("out_1"), input = name + ":inport 0";
    client.useInput("");
    client.selectInput(first.name());
    ASSERT_TRUE(waitUntil([&] { return first.connected(source, input); }, kPatienceMs));

    const std::uint64_t stalls = first.stallsBegun();
    first.stallOnce(3000);
    ASSERT_TRUE(waitUntil([&] { return first.stallsBegun() > stalls; }, kPatienceMs));
    client.selectInput(second.name());
    client.selectInput(first.name());
    // Shown in the same switch as the picks.
    const std::string witness = second.portName("out_1"), witnessInput = first.portName("in_1");
    ASSERT_TRUE(first.connect(witness, witnessInput));
    ASSERT_TRUE(waitUntil([&] { return first.connected(witness, witnessInput); }, kPatienceMs));
    ASSERT_TRUE(first.connected(source, input));
    ASSERT_TRUE(settings.holds("inport 0", source));

    ASSERT_TRUE(first.disconnect(source, input));
    EXPECT_TRUE(waitUntil([&] { return !settings.holds("inport 0", source); }, kPatienceMs))
        << "broken by the user, it would come back at the next open";
}

// The pick is remembered as it is made, not when the server shows it: a synth that quits right
// after it was picked (before the server's next cycle shows the connection) is connected again
// when it comes back.
TEST_F(JackClientLive, AnInputThatLeavesRightAfterItsPickComesBackConnected)
{
    const std::string name = uniqueName("quick");
    const std::string tone = uniqueName("tone");
    StoredConnections settings;
    JackClient client(name, settings.services());
    ASSERT_TRUE(client.open());
    client.useInput(""); // the first open's wiring: the physical capture ports
    {
        JackTestClient leaving(serverName(), 0.1, tone);
        ASSERT_TRUE(leaving.ok());
        client.selectInput(tone);
    }
    EXPECT_TRUE(settings.holds("inport 0", tone + ":out_1"));
    EXPECT_TRUE(settings.holds("inport 1", tone + ":out_2"));

    JackTestClient back(serverName(), 0.1, tone);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(waitUntil(
        [&] {
            return back.connected(tone + ":out_1", name + ":inport 0") &&
                back.connected(tone + ":out_2", name + ":inport 1");
        },
        kPatienceMs))
        << "the synth picked was not connected when it came back";
}

namespace {
constexpr const char* kTwinServerVariable = "SORV_JACK_TWIN_SERVER";
constexpr const char* kTwinNameVariable = "SORV_JACK_TWIN_NAME";
constexpr int kTwinRounds = 8;
} // namespace

// Two launches of the app at once, each on a server of its own (two sessions of one user, the
// live tests' two servers), open clients of the same name at the same moment, round after round
// (the child says when it is ready, the test tells it to go and opens its own): every open is
// taken, none refused (libjack names a client's socket after its name alone).
TEST_F(JackClientLive, ClientsOfOneNameOpeningAtOnceOnTwoServersAreAllTaken)
{
    JackServer other(uniqueName("twin-server"));
    ASSERT_TRUE(other.start()) << other.failure();
    const std::string name = uniqueName("twin");
    QProcess child;
    startChild(child, "twin", "JackClientChild.OpensTheClientItIsToldWhenToldToGo",
               {{kTwinServerVariable, other.name()}, {kTwinNameVariable, name}}, QProcess::ForwardedErrorChannel);
    std::string said;
    std::string refusals;
    for (int round = 1; round <= kTwinRounds; ++round) {
        JackClient client(name, JackClient::rememberingNothing());
        while (said.find("ready " + std::to_string(round)) == std::string::npos && child.waitForReadyRead(kPatienceMs))
            said += child.readAll().toStdString();
        ASSERT_NE(said.find("ready " + std::to_string(round)), std::string::npos) << said;
        child.write("go\n");
        child.waitForBytesWritten(kPatienceMs);
        if (!client.open())
            refusals += "\n  round " + std::to_string(round) + " refused";
    }
    ASSERT_TRUE(child.waitForFinished(kPatienceMs));
    said += child.readAll().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << said;
    EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
    EXPECT_EQ(refusals, "") << name << " on " << serverName();
}

// The child's part: opens a client of the name it is told on the server it is told, each round
// as soon as it reads "go".
TEST(JackClientChild, OpensTheClientItIsToldWhenToldToGo)
{
    if (!isChild("twin"))
        GTEST_SKIP() << "runs in JackClientLive's child";
    const std::string server = childValue(kTwinServerVariable);
    const std::string name = childValue(kTwinNameVariable);
    ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    std::string refusals;
    for (int round = 1; round <= kTwinRounds; ++round) {
        JackClient client(name, JackClient::rememberingNothing());
        std::printf("ready %d\n", round);
        std::fflush(stdout);
        char go[8];
        ASSERT_NE(std::fgets(go, sizeof go, stdin), nullptr) << "round " << round;
        if (!client.open())
            refusals += "\n  round " + std::to_string(round) + " refused";
    }
    EXPECT_EQ(refusals, "") << name << " on " << server;
}
