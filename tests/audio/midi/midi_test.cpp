// The MIDI controller's word handling, map, learn mode, stored settings and blink, over a port
// layer that records what the controller asked of it.

#include "audio/midi/sorv_midi.h"
#include "platform/base/settings.h"
#include "support/captured_output.h"
#include "support/patience.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace sorv;

namespace {

// Stands in for the system's MIDI ports. The controller owns and destroys this object, so all that
// a test reads or steers sits in Shared, which the fixture holds as well. Counts therefore add up
// over every controller one test makes.
class RecordingPorts : public MIDIPorts {
public:
    struct Shared {
        // Plain ints, though an open runs on a thread of the controller's own: the tests read
        // opens only once started() is true or the controller is destroyed.
        int opens = 0, closes = 0, connects = 0;
        // Atomic because the test flips it on the main thread while an opening thread may be
        // reading it.
        std::atomic<bool> refuseOpen = false;
        std::atomic<int> refusals = 0; // counted on the opening thread
        QStringList names{QStringLiteral("Keys:out"), QStringLiteral("Pads:out")};
        // The callbacks of the latest successful open. Tests call them to play the part of the
        // MIDI system: a changed setup, or words received.
        Callbacks callbacks;
    };
    explicit RecordingPorts(std::shared_ptr<Shared> shared) : s_(std::move(shared)) {}
    bool open(const QString&, const QString&, const QString&, Callbacks callbacks) override
    {
        // A refused open leaves open_ false and the callbacks as they were, so a later close()
        // counts nothing for it.
        if (s_->refuseOpen) {
            ++s_->refusals;
            return false;
        }
        ++s_->opens;
        s_->callbacks = std::move(callbacks);
        open_ = true;
        return true;
    }
    void close() override
    {
        // Closing ports that are not open is not counted, so closes rises at most once for each
        // successful open.
        if (!open_)
            return;
        ++s_->closes;
        open_ = false;
    }
    bool isOpen() const override { return open_; }
    QStringList connectSources() override
    {
        // Reports every name as connected. A test changes names first and then signals a setup
        // change to make a source appear.
        ++s_->connects;
        return s_->names;
    }
    int sourceCount() const override { return int(s_->names.size()); }

private:
    std::shared_ptr<Shared> s_;
    bool open_ = false;
};

// The low four bits of status are the channel counted from zero, while the texts shown count from
// one: 0x99 is a note-on shown as ch10.
std::uint32_t word(std::uint8_t status, std::uint8_t d1, std::uint8_t d2)
{
    return umpWord(status, d1, d2);
}

// Each test writes the settings it needs before make(), and takes what the controller reported
// from the vectors. These keep growing across controllers and steps, hence the clear() calls
// between checks.
class MIDIControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings outlive a test, so a map or an enabled flag left by the one before would change
        // what the next controller starts with.
        auto s = Settings::user();
        s->clear();
        s->sync();
    }
    std::unique_ptr<SorvMIDI> make()
    {
        // The callbacks below capture the fixture, so a controller must not outlive it; the tests
        // keep theirs in local variables.
        auto midi = std::make_unique<SorvMIDI>(std::make_unique<RecordingPorts>(ports));
        midi->setOnAction([this](SorvMIDIAction a) { actions.push_back(a); });
        midi->setOnContinuous([this](SorvMIDIAction a, float v) { values.emplace_back(a, v); });
        midi->setOnProgram([this](int p) { programs.push_back(p); });
        return midi;
    }
    std::shared_ptr<RecordingPorts::Shared> ports = std::make_shared<RecordingPorts::Shared>();
    std::vector<SorvMIDIAction> actions;
    std::vector<std::pair<SorvMIDIAction, float>> values;
    std::vector<int> programs;
};

} // namespace

TEST(MIDINames, NoteNamesAndActionTexts)
{
    // The octave is note / 12 - 2, with the remainder picking the name: 61 / 12 is 5 remainder 1,
    // which gives C#3, and 127 is 10 remainder 7, G8.
    for (auto [note, name] : std::vector<std::pair<int, const char*>>{
             {36, "C1"}, {0, "C-2"}, {61, "C#3"}, {127, "G8"}, {60, "C3"}, {11, "B-2"}})
        EXPECT_EQ(midiNoteName(note), QString::fromLatin1(name)) << note;
    EXPECT_EQ(label(SorvMIDIAction::vibePrev), QString::fromUtf8("VIBE \u2212"));
    EXPECT_EQ(label(SorvMIDIAction::monitor), QString::fromUtf8("\u805e"));
    // Raw values are the keys of the stored map, so each one has to lead back to its own action.
    for (SorvMIDIAction a : kAllMIDIActions)
        EXPECT_EQ(midiActionFromRaw(rawValue(a)), a);
    // The lookup is case-sensitive: the stored key is "record".
    EXPECT_FALSE(midiActionFromRaw("Record"));
}

TEST_F(MIDIControl, WordsBecomeActionsValuesAndPrograms)
{
    auto midi = make();
    QSignalSpy lastEvent(midi.get(), &SorvMIDI::lastEventChanged);
    struct Step {
        std::uint32_t word;
        const char* shown; // nullptr: nothing shown
    };
    const Step steps[] = {
        {word(0x90, 36, 0), nullptr}, // note-on velocity 0: nothing at all
        {word(0x80, 36, 64), nullptr}, // note-off
        {word(0xe0, 0, 64), nullptr}, // pitch bend
        {0x40903640u, nullptr}, // a MIDI 2.0 word
        {word(0x99, 36, 100), "C1 on \u00b7 ch10"}, // record on the tenth channel
        {word(0xb0, 74, 127), "CC 74 = 127 \u00b7 ch1"},
        {word(0xb0, 10, 0), "CC 10 = 0 \u00b7 ch1"},
        {word(0xb0, 10, 64), "CC 10 = 64 \u00b7 ch1"},
        {word(0xc3, 0, 0), "PROGRAM 0"},
    };
    // Holds the text expected at each step. A step with nullptr leaves it alone, so the check then
    // proves that the ignored word did not touch the previous text.
    QString shown = midi->lastEvent();
    EXPECT_EQ(shown, QString::fromUtf8("\u2014"));
    for (const Step& s : steps) {
        midi->handleWord(s.word | 0x0f000000u); // the group bits are ignored
        if (s.shown)
            shown = QString::fromUtf8(s.shown);
        EXPECT_EQ(midi->lastEvent(), shown) << std::hex << s.word;
    }
    // One record from the whole list: the tenth-channel note fires it since the default binding
    // names no channel, and neither velocity 0 nor the MIDI 2.0 word adds another.
    EXPECT_EQ(actions, std::vector<SorvMIDIAction>{SorvMIDIAction::record});
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], std::make_pair(SorvMIDIAction::xyY, 1.0f));
    EXPECT_EQ(values[1], std::make_pair(SorvMIDIAction::xyX, 0.0f));
    // Controller values are scaled by 127, not 128, so that 127 reaches exactly 1.0: 64 / 127 is
    // about 0.504.
    EXPECT_NEAR(values[2].second, 0.504f, 0.001f);
    EXPECT_EQ(programs, std::vector<int>{0});
}

TEST_F(MIDIControl, ControllerTriggersFireOnRisingEdgesPerChannel)
{
    {
        // Stored ahead of make(), so the controller starts with these bindings. The channel in the
        // JSON counts from zero: 1 matches status 0xb1, the second channel.
        auto s = Settings::user();
        s->setValue(SorvMIDI::kMapKey,
                    QByteArray(R"({"loop":{"kind":{"cc":{"_0":20}}},"play":{"kind":{"cc":{"_0":21}},"channel":1}})"));
        s->sync();
    }
    auto midi = make();
    // 0 is low, 70 rises past 64 and fires, 80 is still high, 30 falls back, and 100 rises and
    // fires again.
    for (int v : {0, 70, 80, 30, 100})
        midi->handleWord(word(0xb0, 20, std::uint8_t(v)));
    EXPECT_EQ(actions.size(), 2u); // on 70 and on 100
    actions.clear();
    midi->handleWord(word(0xb1, 20, 90)); // channel 2: a state of its own, first message ≥ 64
    midi->handleWord(word(0xb0, 20, 110)); // channel 1 is still high: no edge
    EXPECT_EQ(actions, std::vector<SorvMIDIAction>{SorvMIDIAction::loop});
    actions.clear();
    midi->handleWord(word(0xb0, 21, 100)); // the stored binding is for the second channel only
    midi->handleWord(word(0xb1, 21, 100));
    EXPECT_EQ(actions, std::vector<SorvMIDIAction>{SorvMIDIAction::play});
}

TEST_F(MIDIControl, LearnedBindingIsStoredByteExactAndSurvivesARestart)
{
    {
        auto midi = make();
        midi->setLearning(SorvMIDIAction::loop);
        midi->handleWord(word(0xc0, 5, 0)); // a program change leaves learn mode armed
        EXPECT_EQ(midi->learning(), SorvMIDIAction::loop);
        sorv::test::CapturedOutput captured;
        // Learning keeps the note but not the channel it came on: the map expected below has no
        // channel for loop.
        midi->handleWord(word(0x94, 60, 90)); // note 60 on channel 5
        const std::string log = captured.releaseOut();
        EXPECT_NE(log.find("midi.learn  loop \u2190 C3"), std::string::npos) << log;
        EXPECT_FALSE(midi->learning());
        // The learned note is used up by learn mode, so it does not also fire an action.
        EXPECT_TRUE(actions.empty());
        midi->setLearning(SorvMIDIAction::xyY);
        midi->handleWord(word(0xb0, 11, 3));
        EXPECT_TRUE(values.empty()); // consumed by learning
    }
    const QByteArray stored = Settings::user()->value(SorvMIDI::kMapKey).toByteArray();
    // The whole map is written, defaults included, with the keys in a fixed order and no channel
    // key where a binding takes any channel. Only loop (41 to 60) and xyY (74 to 11) differ from
    // the defaults.
    EXPECT_EQ(
        stored.toStdString(),
        R"({"record":{"kind":{"note":{"_0":36}}},"play":{"kind":{"note":{"_0":38}}},)"
        R"("rewind":{"kind":{"note":{"_0":40}}},"loop":{"kind":{"note":{"_0":60}}},)"
        R"("loopIn":{"kind":{"note":{"_0":43}}},"loopOut":{"kind":{"note":{"_0":45}}},)"
        R"("vibeNext":{"kind":{"note":{"_0":48}}},"vibePrev":{"kind":{"note":{"_0":47}}},)"
        R"("monitor":{"kind":{"note":{"_0":50}}},"xyX":{"kind":{"cc":{"_0":10}}},"xyY":{"kind":{"cc":{"_0":11}}}})");
    auto again = make();
    // Learned on channel 5, played here on channel 1: it fires on either, and velocity 1 is
    // enough.
    again->handleWord(word(0x90, 60, 1));
    again->handleWord(word(0x90, 41, 1)); // loop's old note no longer fires
    EXPECT_EQ(actions, std::vector<SorvMIDIAction>{SorvMIDIAction::loop});
    EXPECT_EQ(again->map().at(SorvMIDIAction::xyY), SorvMIDIBinding::cc(11));

    again->resetMap();
    EXPECT_EQ(again->map(), SorvMIDI::defaultMap());
    // A reset removes the key instead of storing the defaults.
    EXPECT_FALSE(Settings::user()->contains(SorvMIDI::kMapKey));
}

TEST_F(MIDIControl, StoredMapsThatDoNotDecodeGiveTheDefaults)
{
    struct Case {
        const char* json;
        // Empty where the whole map is rejected and record falls back to its default, note 36.
        std::optional<SorvMIDIBinding> record;
    };
    // An unknown action is skipped and the rest kept. A known action with no kind, two kinds or a
    // note above 127 discards the entire map, so in the second case play's bad entry costs record
    // its valid cc 7 too.
    for (const Case& c : {
             Case{R"({"record":{"kind":{"cc":{"_0":7}}},"bogus":{"kind":{"note":{"_0":1}}}})", SorvMIDIBinding::cc(7)},
             Case{R"({"record":{"kind":{"cc":{"_0":7}}},"play":{"channel":2}})", std::nullopt},
             Case{R"({"record":{"kind":{"cc":{"_0":7},"note":{"_0":1}}}})", std::nullopt},
             Case{R"({"record":{"kind":{"note":{"_0":300}}}})", std::nullopt},
             Case{R"([1])", std::nullopt},
             Case{R"(garbage)", std::nullopt},
         }) {
        auto s = Settings::user();
        s->setValue(SorvMIDI::kMapKey, QByteArray(c.json));
        s->sync();
        s.reset();
        auto midi = make();
        EXPECT_EQ(midi->map().at(SorvMIDIAction::record), c.record.value_or(SorvMIDIBinding::note(36))) << c.json;
        EXPECT_EQ(midi->map().at(SorvMIDIAction::play), SorvMIDIBinding::note(38)) << c.json;
    }
}

TEST_F(MIDIControl, EnabledFlagStartsAndStopsAndIsStored)
{
    // qWaitFor runs the event loop while it polls, so work queued for the main thread gets done
    // during the wait.
    const auto startedSoon = [](SorvMIDI& midi) { return QTest::qWaitFor([&] { return midi.started(); }, sorv::test::kPatienceMs); };
    {
        auto midi = make(); // nothing stored: closed until start
        EXPECT_FALSE(midi->started());
        midi->start();
        EXPECT_FALSE(midi->started()); // the ports open on a thread of their own
        ASSERT_TRUE(startedSoon(*midi));
        EXPECT_EQ(midi->sources(), ports->names);
        QSignalSpy sources(midi.get(), &SorvMIDI::sourcesChanged);
        // Capturing starts after the first start, so the log holds just the stop and the restart
        // that follow.
        sorv::test::CapturedOutput captured;
        midi->setEnabled(false);
        EXPECT_TRUE(midi->sources().isEmpty());
        midi->setEnabled(true);
        ASSERT_TRUE(startedSoon(*midi));
        const std::string log = captured.releaseOut();
        EXPECT_LT(log.find("midi.stop"), log.find("midi.start  sources=2")) << log;
        EXPECT_EQ(midi->sources(), ports->names);
        // One open for start() and one for turning it back on.
        EXPECT_EQ(ports->opens, 2);

        // A setup change reconnects every source shortly after.
        const int connects = ports->connects;
        ports->names << QStringLiteral("New:out");
        ports->callbacks.setupChanged();
        EXPECT_TRUE(QTest::qWaitFor([&] { return midi->sources().size() == 3; }, sorv::test::kPatienceMs));
        // One setup change leads to one reconnect, not one for each source.
        EXPECT_EQ(ports->connects, connects + 1);

        // Words from the MIDI thread arrive on the main thread, in order.
        ports->callbacks.receive({word(0x90, 38, 1), word(0x90, 36, 1)});
        EXPECT_TRUE(QTest::qWaitFor([&] { return actions.size() == 2; }, sorv::test::kPatienceMs));
        // Play was sent first, so finding it first shows that the words of one batch keep their
        // order.
        EXPECT_EQ(actions[0], SorvMIDIAction::play);

        // Turned off while opening: the ports close as soon as the open comes back.
        midi->setEnabled(false);
        // Read after the ports were turned off above, so that close is not mistaken for the one
        // awaited below.
        const int closes = ports->closes;
        midi->setEnabled(true);
        midi->setEnabled(false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ports->closes == closes + 1; }, sorv::test::kPatienceMs));
        EXPECT_FALSE(midi->started());
        EXPECT_TRUE(midi->sources().isEmpty());
    }
    EXPECT_EQ(Settings::user()->value(SorvMIDI::kEnabledKey).toString(), "false");
    auto closed = make(); // stored false: written back, stays closed, start does nothing
    EXPECT_FALSE(closed->started());
    const int opens = ports->opens;
    closed->start();
    EXPECT_FALSE(closed->started());
    closed.reset(); // waits for an opener, had one been sent
    EXPECT_EQ(ports->opens, opens) << "a stored false opened the ports";

    // With true stored, the controller opens its ports by itself: no start() is called on it.
    Settings::user()->setValue(SorvMIDI::kEnabledKey, true);
    auto opened = make();
    EXPECT_TRUE(startedSoon(*opened));

    ports->refuseOpen = true;
    // With no stored flag the new controller waits for start(), so exactly one open is refused.
    Settings::user()->remove(SorvMIDI::kEnabledKey);
    auto refused = make();
    refused->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ports->refusals == 1; }, sorv::test::kPatienceMs));
    // The refusal is counted on the opening thread; this lets its result reach the main thread
    // before started() is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(refused->started());
    // A later start tries again: one made once the refused open has come back (a start while the
    // ports are still opening does nothing).
    ports->refuseOpen = false;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            refused->start();
            return refused->started();
        }, sorv::test::kPatienceMs));
}

TEST_F(MIDIControl, ActivityBlinksAfterEachEvent)
{
    auto midi = make();
    QSignalSpy activity(midi.get(), &SorvMIDI::activityChanged);
    midi->handleWord(word(0x90, 36, 1));
    EXPECT_TRUE(midi->activity());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !midi->activity(); }, sorv::test::kPatienceMs));

    // A second event before the blink ends: the cancelled blink clears the flag as soon as it runs.
    midi->handleWord(word(0x90, 36, 1));
    midi->handleWord(word(0x90, 38, 1));
    EXPECT_TRUE(midi->activity());
    // A single pass without waiting: had the first blink not been cancelled, the flag would still
    // be set here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(midi->activity());
}
