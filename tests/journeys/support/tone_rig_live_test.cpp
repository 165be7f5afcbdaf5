// The tone rig beside another Sorv on the same server: it wires only the app that came after it.
#include "journeys/support/tone_rig.h"

#include <QTest>

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <array>
#include <string>

namespace sorv::test {
namespace {

// A client as the app opens one: named "Sorv" (JACK adds "-01" … when that is taken), with the
// app's two audio inputs and outputs.
class AppLikeClient {
public:
    explicit AppLikeClient(const std::string& server)
    {
        jack_status_t status;
        client_ = jack_client_open("Sorv", jack_options_t(JackNoStartServer | JackServerName), &status, server.c_str());
        if (!client_)
            return;
        const std::array<const char*, 4> names = {"inport 0", "inport 1", "outport 0", "outport 1"};
        for (std::size_t p = 0; p < names.size(); ++p)
            ports_[p] = jack_port_register(client_, names[p], JACK_DEFAULT_AUDIO_TYPE,
                                           p < 2 ? JackPortIsInput : JackPortIsOutput, 0);
        jack_activate(client_);
    }
    ~AppLikeClient()
    {
        if (client_)
            jack_client_close(client_);
    }
    bool ok() const { return client_ != nullptr; }
    std::string name() const { return jack_get_client_name(client_); }
    // How many connections its ports have, all told.
    int connections() const
    {
        int count = 0;
        for (jack_port_t* port : ports_)
            count += jack_port_connected(port);
        return count;
    }

private:
    jack_client_t* client_ = nullptr;
    std::array<jack_port_t*, 4> ports_ = {};
};

TEST(ToneRig, WiresTheAppNotAnotherSorvOnTheServer)
{
    LiveServer server;
    ASSERT_TRUE(server.ready()) << server.failure();
    const AppLikeClient other(server.name());
    ASSERT_TRUE(other.ok());
    ToneRig sound;
    ASSERT_TRUE(sound.ready()) << sound.failure();
    const AppLikeClient app(server.name());
    ASSERT_TRUE(app.ok());
    ASSERT_NE(app.name(), other.name());

    ASSERT_TRUE(sound.waitUntilWired()) << sound.whyNotWired();
    EXPECT_EQ(sound.whyNotWired(), "");
    // A client sees its ports' connections once the server's next cycle takes in the new graph,
    // which a busy machine can put off: by then any the rig made to the other are there too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.connections() == 4; }, kPatienceMs))
        << app.name() << " has " << app.connections() << " of its 4 connections";
    EXPECT_EQ(other.connections(), 0) << other.name() << " was there before the rig";
}

} // namespace
} // namespace sorv::test
