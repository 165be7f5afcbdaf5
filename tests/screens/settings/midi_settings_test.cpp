// The MIDI card over the app's MIDI controller, fed words the way its ports hand them over.

#include "audio/midi/sorv_midi.h"
#include "kit/haptics/haptics.h"
#include "platform/base/settings.h"
#include "screens/settings/midi_settings_model.h"
#include "support/patience.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Sources can't be plugged in here without a server (the live test does that over JACK).
class NamedSources : public MIDIPorts {
public:
    explicit NamedSources(QStringList names) : names_(std::move(names)) {}
    // The assignment is also the return value, so opening succeeds without a server. The callbacks
    // are dropped: these ports never deliver a word, and the tests pass theirs straight to
    // handleWord.
    bool open(const QString&, const QString&, const QString&, Callbacks) override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    QStringList connectSources() override { return names_; }
    int sourceCount() const override { return int(names_.size()); }

private:
    QStringList names_;
    bool open_ = false;
};

struct MIDICard : ::testing::Test {
    // Declared before the card, so it is destroyed after it: members go in reverse order, and the
    // card holds a plain pointer to this controller.
    std::unique_ptr<SorvMIDI> midi;
    Haptics haptics;
    MIDISettingsModel card;

    void SetUp() override
    {
        // Cleared before a controller exists, so no binding stored by an earlier test can be read
        // over the defaults.
        Settings::user()->clear();
        make({});
    }
    // Replaces the controller with one over the given source names. The card is detached first
    // because the assignment destroys the old controller, whose pointer the card would otherwise
    // still hold.
    void make(QStringList sources)
    {
        card.setMidi(nullptr);
        midi = std::make_unique<SorvMIDI>(std::make_unique<NamedSources>(std::move(sources)));
        card.setMidi(midi.get());
        card.setHaptics(&haptics);
    }
    QStringList column(int role) const
    {
        QStringList values;
        for (int row = 0; row < card.rowCount(); ++row)
            values << card.data(card.index(row), role).toString();
        return values;
    }
    int learningRow() const
    {
        for (int row = 0; row < card.rowCount(); ++row)
            if (card.data(card.index(row), MIDISettingsModel::LearningRole).toBool())
                return row;
        return -1;
    }
    // Feeds a note-on for channel 1 (status 0x90) without needing the ports open. By MIDI
    // convention a velocity of 0 makes it a note-off.
    void note(int number, int velocity = 100)
    {
        midi->handleWord(umpWord(0x90, std::uint8_t(number), std::uint8_t(velocity)));
    }
};

// One entry per row, in row order rather than pitch order: row 6 is C2 and row 7 is B1. Names
// count octaves so that note 48 is C2 and 61 is C#3, which makes C1 note 36.
const QStringList kDefaultBindings{"C1", "D1", "E1", "F1", "G1", "A1", "C2", "B1", "D2", "CC 10", "CC 74"};
constexpr int kRec = 0, kPlay = 1, kIn = 4, kXyY = 10;

TEST_F(MIDICard, SlotsInActionOrderWithTheirBindings)
{
    // Watches the model for as long as it lives and aborts the run if the model breaks the item
    // model contract.
    QAbstractItemModelTester tester(&card, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(column(MIDISettingsModel::LabelRole),
              QStringList({"REC", "PLAY", "|<", "LOOP", "IN", "OUT", "VIBE +", QString::fromUtf8("VIBE −"),
                           QString::fromUtf8("聞"), QString::fromUtf8("XY ←→"), QString::fromUtf8("XY ↑↓")}));
    EXPECT_EQ(column(MIDISettingsModel::BindingRole), kDefaultBindings);
    EXPECT_EQ(learningRow(), -1);
}

TEST_F(MIDICard, LearnMovesBetweenSlotsAndASecondTapCancels)
{
    QSignalSpy rows(&card, &QAbstractItemModel::dataChanged);
    card.toggleLearn(kRec);
    EXPECT_EQ(learningRow(), kRec);
    EXPECT_EQ(card.data(card.index(kRec), MIDISettingsModel::BindingRole).toString(), QString::fromUtf8("LEARN…"));
    // Arming another slot disarms the first without binding it: REC goes from the learn text back
    // to C1.
    card.toggleLearn(kPlay);
    EXPECT_EQ(learningRow(), kPlay);
    EXPECT_EQ(card.data(card.index(kRec), MIDISettingsModel::BindingRole).toString(), "C1");
    card.toggleLearn(kPlay);
    EXPECT_EQ(learningRow(), -1);
    EXPECT_EQ(card.data(card.index(kPlay), MIDISettingsModel::BindingRole).toString(), "D1");
    // Three taps, three selection haptics: the cancelling tap counts like the others.
    EXPECT_EQ(haptics.selectionCount(), 3);
    EXPECT_GE(rows.count(), 3);
}

TEST_F(MIDICard, LearnedNotesAndControllersShowTheirNames)
{
    // The REC case uses the lowest velocity that is still a note-on, 1, and status 0x95, which is
    // channel 6. Its note is 36 + 12 = 48, an octave above the default C1.
    const struct {
        int row;
        std::uint32_t word;
        const char* shown;
    } cases[] = {
        {kIn, umpWord(0x90, 61, 100), "C#3"},
        {kRec, umpWord(0x95, 36 + 12, 1), "C2"}, // another channel: channels are not shown
        {kXyY, umpWord(0xB0, 1, 64), "CC 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        card.toggleLearn(c.row);
        // A note-off (velocity 0) is not learned.
        note(70, 0);
        // Still armed after the note-off, so the next word is the one that binds.
        EXPECT_EQ(learningRow(), c.row);
        midi->handleWord(c.word);
        EXPECT_EQ(learningRow(), -1);
        EXPECT_EQ(card.data(card.index(c.row), MIDISettingsModel::BindingRole).toString(), c.shown);
    }
}

TEST_F(MIDICard, ResetBringsTheDefaultsBackAndEndsLearning)
{
    // One learned binding and one slot left armed, so the reset has both a changed map and a
    // pending learn to undo.
    card.toggleLearn(kIn);
    note(61);
    card.toggleLearn(kPlay);
    card.resetMap();
    EXPECT_EQ(column(MIDISettingsModel::BindingRole), kDefaultBindings);
    EXPECT_EQ(learningRow(), -1);
    // The reset leaves no stored map at all, rather than storing a copy of the defaults.
    EXPECT_FALSE(Settings::user()->contains(SorvMIDI::kMapKey));
    EXPECT_EQ(haptics.softImpactCount(), 1);
}

TEST_F(MIDICard, WithoutAControllerEverySlotShowsADash)
{
    // The stored map is always read over the defaults, so only a card without MIDI has gaps.
    MIDISettingsModel bare;
    for (int row = 0; row < bare.rowCount(); ++row)
        EXPECT_EQ(bare.data(bare.index(row), MIDISettingsModel::BindingRole).toString(), QString::fromUtf8("—"));
    EXPECT_EQ(bare.sourcesText(), "no sources");
    EXPECT_FALSE(bare.enabled());
}

TEST_F(MIDICard, SourcesLineAndInputToggle)
{
    EXPECT_EQ(card.sourcesText(), "no sources");
    make({"A", "B"});
    // Attached after make, so only changes that come with starting the ports are counted.
    QSignalSpy sources(&card, &MIDISettingsModel::sourcesChanged);
    midi->start(); // the ports open on a thread of their own, then every source is connected
    ASSERT_TRUE(QTest::qWaitFor([&] { return midi->started(); }, sorv::test::kPatienceMs));
    EXPECT_EQ(card.sourcesText(), QString::fromUtf8("A · B"));
    EXPECT_GE(sources.count(), 1);

    // IN is moved off its default G1 first, so that finding C#3 after the switch shows the learned
    // map was kept.
    card.toggleLearn(kIn);
    note(61);
    card.flipEnabled();
    EXPECT_FALSE(midi->enabled());
    EXPECT_FALSE(Settings::user()->value(SorvMIDI::kEnabledKey).toBool());
    EXPECT_EQ(haptics.softImpactCount(), 1);
    // Switching MIDI off keeps the map.
    EXPECT_EQ(card.data(card.index(kIn), MIDISettingsModel::BindingRole).toString(), "C#3");
    card.flipEnabled();
    EXPECT_TRUE(card.enabled());
    EXPECT_TRUE(card.hint().contains("network MIDI is not offered"));
}

} // namespace
