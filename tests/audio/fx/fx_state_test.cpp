// The saved chain's JSON form, the family-shared patch and the engine's stored settings.

#include "audio/engine_settings.h"
#include "audio/engine_setup.h"
#include "audio/fx_chain_state.h"
#include "audio/fx_persistence.h"
#include "audio/input_processor.h"
#include "audio/shared_fx_patch.h"
#include "audio/sorv_audio_engine.h"
#include "audio/stored_engine_persistence.h"
#include "fake_audio_device.h"
#include "fx_test_support.h"
#include "platform/base/folders.h"
#include "platform/lv2/lv2_unit.h"
#include "platform/base/settings.h"
#include "support/temp_dir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Checks how a chain is written to JSON, shared with other apps through the family group, and
// stored in the user's settings together with the engine's values. This function builds the chain
// that many of the tests encode or publish. Tests of the shared patch go through SharedFXPatch on
// one side and read or plant raw bytes in the same store on the other, as another app would.
// FXPersistence joins the two stores: a restore fills the chain and records the patch's stamp, and
// a save is ignored until a restore has happened.
FXChainState sampleChain()
{
    FXChainState c;
    c.bypassAll = false;
    // The values test how floats are written: 0.1f must come out as 0.1 and not with the digits of
    // its double, and 1e-7f needs an exponent.
    c.slotStates.push_back({0, "gain:2", "Gain Two", true, std::nullopt,
                            std::map<std::string, float>{{"0", 0.1f}, {"42", -6.0206f}, {"7", 1e-7f}}});
    // The length is given because the bytes start with a zero, at which a plain C string would
    // end.
    c.slotStates.push_back({3, "state-gain:4", "State", false, QByteArray("\x00\x01\xfe\xff state", 10), std::nullopt});
    c.crossfade = 0.3f;
    c.wetDry = 1.0f;
    return c;
}

// Reads the stored bytes without decoding them, so a test can tell an untouched value from one
// rewritten with equal content.
std::string suiteValue()
{
    auto suite = Settings::suite(Folders::groupContainer(AppGroup::family));
    return suite->value(SharedFXPatch::storageKey).toByteArray().toStdString();
}

// Puts bytes where the shared patch is kept, in the place of another app, valid or not. The sync
// writes them out before the code under test opens its own settings object.
void storeSuiteValue(const QByteArray& bytes)
{
    auto suite = Settings::suite(Folders::groupContainer(AppGroup::family));
    suite->setValue(SharedFXPatch::storageKey, bytes);
    suite->sync();
}

// Every test gets its own family group and its own user settings.
class FXState : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("SORV_FAMILY_GROUP_DIR", group.path().toUtf8().constData(), 1);
        auto s = Settings::user();
        // Cleared at the start, so values left by an earlier test cannot reach this one.
        s->clear();
        s->sync();
    }
    // The variable would otherwise go on naming a folder that is removed together with the
    // fixture.
    void TearDown() override { ::unsetenv("SORV_FAMILY_GROUP_DIR"); }
    TempDir group;
};

} // namespace

// Compares the exact text, since key order, number form and spacing are part of the format.
// Parameter keys are sorted as strings, so "42" comes before "7", and state bytes go out as Base64
// with the slash escaped. Absent values are left out: the first slot has no state key and the
// second no parameters.
TEST(FXChainStateJson, EncodesCompactlyAndRoundTripsByteForByte)
{
    const FXChainState chain = sampleChain();
    const auto text = encodeFXChainState(chain);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              R"({"bypassAll":false,"slots":[{"slot":0,"componentID":"gain:2","name":"Gain Two","bypass":true,)"
              R"("v2Params":{"0":0.1,"42":-6.0206,"7":1e-07}},{"slot":3,"componentID":"state-gain:4",)"
              R"("name":"State","bypass":false,"auv3State":"AAH+\/yBzdGF0ZQ=="}],"crossfade":0.3,"wetDry":1})");
    const auto decoded = decodeFXChainState(*text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, chain);
    EXPECT_EQ(*encodeFXChainState(*decoded), *text);

    FXChainState bad = chain;
    // JSON has no form for infinity, so encoding gives no text at all instead of a damaged chain.
    bad.wetDry = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(encodeFXChainState(bad));
}

TEST(FXChainStateJson, DecodingIsLenientAboutOptionalsAndStrictAboutRequiredKeys)
{
    struct Case {
        const char* json;
        bool decodes;
    };
    // The first three rows decode: key order is free, a null optional counts as absent and an
    // unknown key is skipped. The others fail on a missing required key, a fraction for the slot
    // number, text where a number belongs, a top level that is no object, or text that is no JSON.
    for (
        const Case& c : {
            Case{R"({"slots":[],"bypassAll":true})", true},
            Case{R"({"bypassAll":false,"slots":[],"crossfade":null,"wetDry":null,"extra":[1,2]})", true},
            Case{
                R"({"bypassAll":false,"slots":[{"slot":1,"componentID":"a","name":"n","bypass":false,"auv3State":null}]})",
                true},
            Case{R"({"slots":[]})", false},
            Case{R"({"bypassAll":false})", false},
            Case{R"({"bypassAll":false,"slots":[{"slot":1,"componentID":"a","bypass":false}]})", false},
            Case{R"({"bypassAll":false,"slots":[{"slot":1.5,"componentID":"a","name":"n","bypass":false}]})", false},
            Case{R"({"bypassAll":false,"slots":[],"wetDry":"1"})", false},
            Case{R"([1,2])", false},
            Case{R"(not json)", false},
        }) {
        EXPECT_EQ(decodeFXChainState(c.json).has_value(), c.decodes) << c.json;
    }
    const auto absent = decodeFXChainState(R"({"slots":[],"bypassAll":true})");
    // Absent mix values stay empty after decoding; the defaults are filled in later, when the
    // chain is applied.
    EXPECT_FALSE(absent->crossfade);
    EXPECT_FALSE(absent->wetDry);
}

TEST(SharedFXPatchJson, MacrosAndDates)
{
    SharedFXPatch patch{sampleChain(), FXMacro{"Tone", 2, "0", -1.5f, 2.0f}, std::nullopt, Date{86400.5}, "vindle"};
    const auto text = encodeSharedFXPatch(patch);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(R"("macroX":{"label":"Tone","slot":2,"key":"0","min":-1.5,"max":2})"), std::string::npos);
    // A macro that is not set is left out, not written as null.
    EXPECT_EQ(text->find("macroY"), std::string::npos);
    EXPECT_NE(text->find(R"("updatedAt":86400.5,"author":"vindle"})"), std::string::npos);
    const auto decoded = decodeSharedFXPatch(*text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->macroX, patch.macroX);
    EXPECT_FALSE(decoded->macroY);
    EXPECT_EQ(*encodeSharedFXPatch(*decoded), *text);

    const auto zero = decodeSharedFXPatch(R"({"chain":{"bypassAll":false,"slots":[]},"updatedAt":0,"author":"a"})");
    ASSERT_TRUE(zero);
    // Stamps count seconds from the start of 2001 in UTC, so 0 is that midnight and the 86400.5
    // above is half a second into 2 January.
    EXPECT_EQ(zero->updatedAt.toQDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    // The stamp is required: without it a reader could not tell whether the patch is newer than
    // the one it has.
    EXPECT_FALSE(decodeSharedFXPatch(R"({"chain":{"bypassAll":false,"slots":[]},"author":"a"})"));
}

TEST_F(FXState, PublishWritesOnlyChangesAndKeepsAnEqualPatchOfAnotherApp)
{
    const FXChainState chain = sampleChain();
    const auto first = SharedFXPatch::publish(chain, std::nullopt, std::nullopt, "sorv");
    ASSERT_TRUE(first);
    const std::string stored = suiteValue();
    // Publishing the same chain again returns the stamp of the first time and leaves the stored
    // bytes alone, so other apps do not see a new patch where nothing changed.
    EXPECT_EQ(SharedFXPatch::publish(chain, std::nullopt, std::nullopt, "sorv"), first);
    EXPECT_EQ(suiteValue(), stored);

    // The same chain under another app's name stays untouched, author included.
    SharedFXPatch theirs{chain, std::nullopt, std::nullopt, Date{1000.0}, "vindle"};
    storeSuiteValue(QByteArray::fromStdString(*encodeSharedFXPatch(theirs)));
    // The comparison leaves out author and stamp. The stamp returned is the stored 1000.0, not the
    // present time.
    EXPECT_EQ(SharedFXPatch::publish(chain, std::nullopt, std::nullopt, "sorv"), Date{1000.0});
    EXPECT_EQ(SharedFXPatch::load()->author, "vindle");

    FXChainState moved = chain;
    // A change of 0.01 in the crossfade is enough to count as another chain.
    moved.crossfade = 0.31f;
    const auto later = SharedFXPatch::publish(moved, std::nullopt, std::nullopt, "sorv");
    ASSERT_TRUE(later);
    // The new stamp must be later than the replaced one, or an app that has seen 1000.0 would not
    // take the change.
    EXPECT_LT(Date{1000.0}, *later);
    EXPECT_EQ(SharedFXPatch::load()->chain, moved);
    EXPECT_EQ(SharedFXPatch::load()->author, "sorv");

    // A stored value of another shape is no patch, and publishing replaces it.
    storeSuiteValue(R"({"chain":{"bypassAll":false,"slots":[]},"author":"x"})");
    // The planted value has no updatedAt and so does not decode. It must not block publishing
    // either, which the next check shows.
    EXPECT_FALSE(SharedFXPatch::load());
    EXPECT_TRUE(SharedFXPatch::publish(moved, std::nullopt, std::nullopt, "sorv"));
    EXPECT_TRUE(SharedFXPatch::load());
}

TEST_F(FXState, WithoutAFamilyGroupNothingLoadsAndPublishingReportsNoStamp)
{
    // A group folder that can't be made: a path below a regular file.
    writeFile(group.file("plain"), "x");
    ::setenv("SORV_FAMILY_GROUP_DIR", group.file("plain/group").toUtf8().constData(), 1);
    EXPECT_FALSE(SharedFXPatch::load());
    EXPECT_FALSE(SharedFXPatch::publish(sampleChain(), std::nullopt, std::nullopt, "sorv"));

    ::setenv("SORV_FAMILY_GROUP_DIR", group.path().toUtf8().constData(), 1);
    // The group folder works again here, so the failure below comes from the chain alone: NaN
    // cannot be encoded, and nothing may be stored.
    FXChainState broken = sampleChain();
    broken.crossfade = std::nanf("");
    EXPECT_FALSE(SharedFXPatch::publish(broken, std::nullopt, std::nullopt, "sorv"));
    EXPECT_FALSE(SharedFXPatch::load());
}

TEST_F(FXState, SharedPatchFromOutsideIsBoundedAndLosesStateThatPointsOutsideItsFolder)
{
    // Leading spaces are legal in JSON and the patch after them is complete, so the length alone
    // can be the reason for refusing it.
    storeSuiteValue(QByteArray(SharedFXPatch::kMaxStoredBytes + 1, ' ') +
                    R"({"chain":{"bypassAll":false,"slots":[]},"updatedAt":1,"author":"a"})");
    EXPECT_FALSE(SharedFXPatch::load());

    FXChainState chain;
    // An absolute path in a saved state would have a plug-in open a file outside its own folder;
    // the relative one below stays inside.
    const QByteArray escaping =
        "<urn:sorv:state> <urn:sorv:test:file> \"/etc/passwd\"^^<http://lv2plug.in/ns/ext/atom#Path> .";
    const QByteArray inside = "<urn:sorv:state> <urn:sorv:test:file> \"samples/kick.wav\"^^atom:Path .";
    chain.slotStates.push_back({0, "a", "a", false, escaping, std::nullopt});
    chain.slotStates.push_back({1, "b", "b", false, inside, std::nullopt});
    SharedFXPatch patch{chain, std::nullopt, std::nullopt, Date{5.0}, "vindle"};
    storeSuiteValue(QByteArray::fromStdString(*encodeSharedFXPatch(patch)));
    const auto loaded = SharedFXPatch::load();
    ASSERT_TRUE(loaded);
    // Only the offending state is dropped. The slot itself stays in the chain, and its neighbour
    // keeps its state byte for byte.
    EXPECT_FALSE(loaded->chain.slotStates[0].pluginState);
    EXPECT_EQ(loaded->chain.slotStates[1].pluginState, inside);

    // Four ways out of the folder: a parent step, a file URI, the home folder, and a path that
    // starts inside but climbs out, as "a/../../b" goes down one level and up two.
    for (const char* turtle :
         {"\"../x\"^^atom:Path", "<file:///tmp/x>", "\"~/x\"^^atom:Path", "\"a/../../b\"^^atom:Path"})
        EXPECT_FALSE(lv2StateIsConfined(turtle)) << turtle;
    // An http address that names a data type is not a file reference and must pass, or ordinary
    // states would be refused.
    EXPECT_TRUE(lv2StateIsConfined("<urn:a> <urn:b> \"1.0\"^^<http://www.w3.org/2001/XMLSchema#float> ."));
}

TEST_F(FXState, FirstRestorePrefersTheSharedPatchThenTracksNewerOnes)
{
    ScriptedHost host;
    InputFXChain chain(4096, &host);
    FXChainState own;
    own.slotStates.push_back({0, "gain:2", "x", false, std::nullopt, std::nullopt});
    FXChainState shared;
    shared.slotStates.push_back({1, "gain:3", "y", false, std::nullopt, std::nullopt});
    shared.crossfade = 0.9f;

    // Only the app's own chain: applied, then published with no macros as "sorv".
    {
        auto s = Settings::user();
        s->setValue(EngineSettings::kFXChainStateKey, QByteArray::fromStdString(*encodeFXChainState(own)));
        s->sync();
        FXPersistence p;
        // The chain is still empty here. Saving it would replace the stored chain before it had
        // been read.
        p.saveFXChain(chain); // before the first restore: nothing
        EXPECT_FALSE(SharedFXPatch::load());
        p.restoreFX(chain, 48000);
        EXPECT_TRUE(chain.isSlotLoaded(0));
        const auto published = SharedFXPatch::load();
        ASSERT_TRUE(published);
        // own is named "x" and has no mix values, while a snapshot would carry the unit's name and
        // a mix. Equality therefore shows that the stored chain was published as read.
        EXPECT_EQ(published->chain, own);
        EXPECT_EQ(published->author, "sorv");
        EXPECT_FALSE(published->macroX);
        EXPECT_EQ(p.lastPatchStamp, published->updatedAt);
    }
    // A shared patch beside the stored chain wins on the first restore.
    const FXMacro macro{"Wet", 1, "0", 0.0f, 1.0f};
    storeSuiteValue(
        QByteArray::fromStdString(*encodeSharedFXPatch({shared, macro, std::nullopt, Date{100.0}, "vindle"})));
    // A new object stands for a new start of the app, which makes the next restore a first one
    // again.
    FXPersistence p;
    p.restoreFX(chain, 48000);
    // The shared chain names slot 1 alone, so the unit left in slot 0 by the block above is
    // emptied.
    EXPECT_FALSE(chain.isSlotLoaded(0));
    EXPECT_TRUE(chain.isSlotLoaded(1));
    EXPECT_FLOAT_EQ(chain.crossfade(), 0.9f);
    EXPECT_EQ(p.sharedMacroX, macro);
    EXPECT_EQ(p.lastPatchStamp, Date{100.0});

    // Same stamp: not applied again; one second later: applied.
    chain.clearSlot(1);
    p.applyNewerSharedPatch(chain, 48000);
    EXPECT_FALSE(chain.isSlotLoaded(1));
    // The stamp is one second newer and the macro moves from X to Y, so the checks below also show
    // that an absent macro clears the old one.
    storeSuiteValue(
        QByteArray::fromStdString(*encodeSharedFXPatch({shared, std::nullopt, macro, Date{101.0}, "vindle"})));
    p.applyNewerSharedPatch(chain, 48000);
    EXPECT_TRUE(chain.isSlotLoaded(1));
    EXPECT_FALSE(p.sharedMacroX);
    EXPECT_EQ(p.sharedMacroY, macro);

    // Saving stores the chain and republishes it with the macros it came with.
    chain.setWetDry(0.5f);
    p.saveFXChain(chain);
    const auto republished = SharedFXPatch::load();
    EXPECT_EQ(republished->macroY, macro);
    EXPECT_FALSE(republished->macroX);
    EXPECT_EQ(republished->chain.wetDry, 0.5f);
    // The stamp of its own publication is remembered, so the app does not take that patch for a
    // newer one and apply it to itself.
    EXPECT_EQ(p.lastPatchStamp, republished->updatedAt);
    const auto stored =
        decodeFXChainState(Settings::user()->value(EngineSettings::kFXChainStateKey).toByteArray().toStdString());
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, republished->chain);
}

// Loads over values set beforehand, which tells a setting that was overwritten from one left
// alone, then saves and reads the store directly.
TEST_F(FXState, EngineSettingsLoadTheirRulesAndSaveEveryValue)
{
    struct Case {
        QVariant bufferFrames;
        int expectedFrames;
    };
    // 32 is accepted while 31 falls back to 256, as do a missing value and text that is no number.
    for (const Case& c : {Case{31, 256}, Case{32, 32}, Case{QVariant(), 256}, Case{"junk", 256}, Case{1024, 1024}}) {
        auto s = Settings::user();
        s->clear();
        if (c.bufferFrames.isValid())
            s->setValue(EngineSettings::kBufferFramesKey, c.bufferFrames);
        s->sync();
        EngineSetup setup;
        // Set before loading, to show that a missing input setting clears the field and does not
        // leave the old one.
        setup.inputUID = QStringLiteral("old");
        InputProcessor processor;
        EngineSettings::load(setup, processor);
        EXPECT_EQ(setup.bufferFrames, c.expectedFrames) << c.bufferFrames.toString().toStdString();
        EXPECT_FALSE(setup.inputUID);
        EXPECT_FLOAT_EQ(processor.gain(), 1.0f); // no stored gain: the default stays
    }

    {
        auto s = Settings::user();
        s->clear();
        // A stored gain of 0 must be told from no stored gain, which leaves 1.0; a test of the
        // value alone would mix the two up.
        s->setValue(EngineSettings::kGainKey, 0.0);
        s->setValue(EngineSettings::kPanKey, -0.25);
        s->setValue(EngineSettings::kRoutingKey, "sideways");
        s->setValue(EngineSettings::kInputUIDKey, "JACK:system");
        s->sync();
    }
    EngineSetup setup;
    InputProcessor processor;
    // Routing and distance start off their stored results: the unknown routing text must leave
    // left in place, while the absent distance must turn 0.5 into 0.
    processor.setInputRouting(InputRouting::left);
    processor.setDistance(0.5f);
    QSignalSpy panSpy(&processor, &InputProcessor::panChanged);
    EngineSettings::load(setup, processor);
    EXPECT_EQ(setup.inputUID, QStringLiteral("JACK:system"));
    EXPECT_FLOAT_EQ(processor.gain(), 0.0f);
    EXPECT_FLOAT_EQ(processor.pan(), -0.25f);
    EXPECT_FLOAT_EQ(processor.distance(), 0.0f); // absent reads as 0
    EXPECT_EQ(processor.inputRouting(), InputRouting::left); // unknown routing: unchanged
    // The spy was connected before loading, so this shows that the loaded pan is announced, and
    // once.
    EXPECT_EQ(panSpy.count(), 1);

    processor.setInputRouting(InputRouting::summed);
    setup.inputUID.reset();
    setup.bufferFrames = 512;
    EngineSettings::save(setup, processor);
    auto s = Settings::user();
    // Saving without a chosen input must remove the key written earlier, or the next load would
    // bring the old input back.
    EXPECT_FALSE(s->contains(EngineSettings::kInputUIDKey));
    EXPECT_EQ(s->value(EngineSettings::kBufferFramesKey).toInt(), 512);
    EXPECT_EQ(s->value(EngineSettings::kRoutingKey).toString(), "summed");
    EXPECT_DOUBLE_EQ(s->value(EngineSettings::kPanKey).toDouble(), -0.25);
    setup.inputUID = QStringLiteral("ALSA:hw:1");
    EngineSettings::save(setup, processor);
    EXPECT_EQ(Settings::user()->value(EngineSettings::kInputUIDKey).toString(), "ALSA:hw:1");
}

TEST_F(FXState, TheEnginesPersistenceLoadsAtConstructionAndSavesOnRequest)
{
    {
        auto s = Settings::user();
        // Written before the engine is built, since its constructor is what loads them; nothing
        // below asks for a load.
        s->setValue(EngineSettings::kBufferFramesKey, 128);
        s->setValue(EngineSettings::kInputUIDKey, "JACK:system");
        s->setValue(EngineSettings::kRoutingKey, "right");
        s->sync();
    }
    auto stored = std::make_unique<StoredEnginePersistence>();
    // Taken before the pointer is moved. The move changes the owner and not the object's address,
    // so the reference holds as long as the engine lives.
    FXPersistence& p = stored->fx();
    SorvAudioEngine engine(std::move(stored), std::make_unique<FakeAudioDevice>());
    EXPECT_EQ(engine.setup().bufferFrames, 128);
    EXPECT_EQ(engine.setup().inputUID, QStringLiteral("JACK:system"));
    EXPECT_EQ(engine.processor().inputRouting(), InputRouting::right);

    engine.setPreferredInput(std::nullopt);
    engine.processor().setGain(0.5f);
    engine.saveSettings();
    EXPECT_FALSE(Settings::user()->contains(EngineSettings::kInputUIDKey));
    EXPECT_DOUBLE_EQ(Settings::user()->value(EngineSettings::kGainKey).toDouble(), 0.5);

    engine.saveFXChain(); // before the first restore: nothing stored
    EXPECT_FALSE(Settings::user()->contains(EngineSettings::kFXChainStateKey));
    // Stands in for a restore, which would also have read and published a chain. With the flag
    // set, the same call that did nothing above stores the chain and publishes it, empty as it is.
    p.fxRestored = true;
    engine.saveFXChain();
    EXPECT_TRUE(Settings::user()->contains(EngineSettings::kFXChainStateKey));
    EXPECT_TRUE(SharedFXPatch::load());
}
