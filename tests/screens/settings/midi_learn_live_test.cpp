// Live: MIDI learn over JACK MIDI on the running (dummy) server. A tap arms a slot, a controller
// plugged in as a JACK client plays a note, the slot binds it; the same note then fires the action
// on the recording session, and the settings show the vibe it stepped to.

#include "audio/midi/jack_midi_sender.h"
#include "audio/midi/sorv_midi.h"
#include "kit/haptics/haptics.h"
#include "platform/base/settings.h"
#include "screens/recording/session_fixture.h"
#include "screens/settings/midi_settings_model.h"
#include "screens/settings/session_settings_controller.h"
#include "support/missing_server.h"
#include "support/patience.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace sorv;

TEST(MIDILearnLive, ANoteFromAJackControllerBindsTheSlotAndThenFiresItsAction)
{
    if (!test::JackMIDISender::serverRunning())
        SORV_MISSING_SERVER("no JACK server answers ($JACK_DEFAULT_SERVER)");
    Settings::user()->clear();

    test::SessionFixture f;
    f.tweaks.setExperimentalMode(false);
    f.tweaks.setVibe(SorvVibe::calm);
    SorvMIDI midi(makeJACKMIDIPorts());
    midi.setOnAction([&](SorvMIDIAction a) { f.session->midi().handleAction(a); });
    midi.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return midi.started(); }, sorv::test::kPatienceMs));

    Haptics haptics;
    MIDISettingsModel card;
    card.setMidi(&midi);
    card.setHaptics(&haptics);
    SessionSettingsController sheet;
    sheet.setTweaks(&f.tweaks);
    sheet.setLook(&f.session->look());

    // A pad controller: a physical source, which the app connects by itself.
    test::JackMIDISender controller("sorv-learn-pads", "out", true);
    ASSERT_TRUE(controller.ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.sourcesText().contains("sorv-learn-pads:out"); }, sorv::test::kPatienceMs))
        << card.sourcesText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.connected(); }, sorv::test::kPatienceMs));

    const int vibeNextRow = 6;
    const auto slot = [&] { return card.data(card.index(vibeNextRow), MIDISettingsModel::BindingRole).toString(); };
    ASSERT_EQ(slot(), "C2");
    card.toggleLearn(vibeNextRow);
    EXPECT_EQ(slot(), QString::fromUtf8("LEARN…"));

    controller.play(61);
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot() == "C#3"; }, sorv::test::kPatienceMs)) << slot().toStdString();
    EXPECT_FALSE(midi.learning().has_value());
    // Learning only binds: the vibe has not moved yet.
    EXPECT_EQ(sheet.vibe(), vibeIndexOf(SorvVibe::calm));
    EXPECT_EQ(card.lastEvent(), QString::fromUtf8("C#3 on \u00b7 ch1"));

    controller.play(61);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.vibe() == vibeIndexOf(SorvVibe::waterfall); }, sorv::test::kPatienceMs));
    // The old note no longer steps it: once the note shows on the card, a step would have been taken.
    controller.play(48);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.lastEvent() == QString::fromUtf8("C2 on \u00b7 ch1"); },
                                sorv::test::kPatienceMs))
        << card.lastEvent().toStdString();
    EXPECT_EQ(f.tweaks.vibe(), SorvVibe::waterfall);
    midi.stop();
}
