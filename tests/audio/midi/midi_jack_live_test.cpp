// Live: a JACK client plays note 36 on the first channel into the running JACK server; the
// controller finds the new source on its own and fires the record action exactly once.

#include "audio/midi/sorv_midi.h"
#include "platform/settings.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace sorv;

namespace {

struct Sender {
    jack_client_t* client = nullptr;
    jack_port_t* out = nullptr;
    std::atomic<int> pending{0};

    static int process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<Sender*>(arg);
        void* buffer = jack_port_get_buffer(self->out, frames);
        jack_midi_clear_buffer(buffer);
        if (self->pending.load() > 0) {
            const unsigned char on[3] = {0x90, 36, 100};
            const unsigned char off[3] = {0x80, 36, 0};
            jack_midi_event_write(buffer, 0, on, 3);
            jack_midi_event_write(buffer, 1, off, 3);
            self->pending.fetch_sub(1);
        }
        return 0;
    }
};

} // namespace

TEST(MIDIJackLive, NoteFromANewJackClientFiresRecordOnce)
{
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("sorv-midi-probe", JackNoStartServer, &status);
    if (!probe)
        GTEST_SKIP() << "no JACK server running";
    jack_client_close(probe);

    Settings::user()->clear();
    SorvMIDI midi(makeJACKMIDIPorts());
    int records = 0, others = 0;
    midi.setOnAction([&](SorvMIDIAction a) { (a == SorvMIDIAction::record ? records : others)++; });
    midi.start();
    ASSERT_TRUE(midi.started());

    Sender sender;
    sender.client = jack_client_open("sorv-midi-sender", JackNoStartServer, &status);
    ASSERT_TRUE(sender.client);
    sender.out = jack_port_register(sender.client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(sender.client, &Sender::process, &sender);
    ASSERT_EQ(jack_activate(sender.client), 0);

    // The port registration reaches the controller, which connects the new source.
    EXPECT_TRUE(QTest::qWaitFor([&] { return midi.sources().contains("sorv-midi-sender:out"); }, 20000))
        << midi.sources().join(",").toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return jack_port_connected(sender.out) > 0; }, 20000));

    sender.pending = 1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return records > 0; }, 20000));
    QTest::qWait(300);
    EXPECT_EQ(records, 1);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(midi.lastEvent(), QString::fromUtf8("C1 on \u00b7 ch1"));

    jack_deactivate(sender.client);
    jack_client_close(sender.client);
    midi.stop();
}
