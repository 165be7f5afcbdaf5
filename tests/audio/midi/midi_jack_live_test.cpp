// Live: a keyboard (a physical MIDI source, as a bridge to the hardware registers it) is plugged
// into the running JACK server and plays note 36 on the first channel; the controller finds the
// new source on its own and fires the record action exactly once.

#include "audio/midi/sorv_midi.h"
#include "platform/base/settings.h"

#include "jack_midi_sender.h"
#include "support/missing_server.h"
#include "support/patience.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace sorv;

TEST(MIDIJackLive, NoteFromANewJackClientFiresRecordOnce)
{
    if (!test::JackMIDISender::serverRunning())
        SORV_MISSING_SERVER("no JACK server answers ($JACK_DEFAULT_SERVER)");

    Settings::user()->clear();
    SorvMIDI midi(makeJACKMIDIPorts());
    int records = 0, others = 0;
    midi.setOnAction([&](SorvMIDIAction a) { (a == SorvMIDIAction::record ? records : others)++; });
    midi.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return midi.started(); }, sorv::test::kPatienceMs));

    test::JackMIDISender sender("sorv-midi-sender", "out", true);
    ASSERT_TRUE(sender.ok());

    // The port registration reaches the controller, which connects the new source.
    EXPECT_TRUE(QTest::qWaitFor([&] { return midi.sources().contains("sorv-midi-sender:out"); }, sorv::test::kPatienceMs))
        << midi.sources().join(",").toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sender.connected(); }, sorv::test::kPatienceMs));

    sender.play(36);
    ASSERT_TRUE(QTest::qWaitFor([&] { return records > 0; }, sorv::test::kPatienceMs));
    EXPECT_EQ(midi.lastEvent(), QString::fromUtf8("C1 on \u00b7 ch1"));
    // A note bound to nothing, sent after it on the same port: once it shows, a second record
    // from the first note would have come too.
    sender.play(60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return midi.lastEvent() == QString::fromUtf8("C3 on \u00b7 ch1"); },
                                sorv::test::kPatienceMs))
        << midi.lastEvent().toStdString();
    EXPECT_EQ(records, 1);
    EXPECT_EQ(others, 0);

    midi.stop();
}
