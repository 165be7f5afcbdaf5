/*
 * Exercises SorvTweaks through the settings store behind Settings::user(): a case plants or clears
 * raw values, constructs an object so that it loads them, and compares the getters with what the
 * store holds afterwards. The fixture's helpers reach the store directly, past the object, so
 * loading and saving can be checked apart. That store is shared by the whole process, which is why
 * it is emptied both before and after each case.
 */
#include "look/sorv_tweaks.h"
#include "platform/base/settings.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace sorv {
namespace {

class TweaksTest : public ::testing::Test {
protected:
    void SetUp() override { Settings::user()->clear(); }
    void TearDown() override { Settings::user()->clear(); }
    static QVariant stored(const char* key) { return Settings::user()->value(key); }
    static void store(const char* key, const QVariant& v) { Settings::user()->setValue(key, v); }
};

TEST_F(TweaksTest, NothingStoredGivesTheDefaults)
{
    SorvTweaks t;
    EXPECT_EQ(t.vibe(), SorvVibe::calm);
    EXPECT_FALSE(t.experimentalMode());
    EXPECT_EQ(t.triangleStride(), 3);
    EXPECT_EQ(t.springK(), 64.0f);
    EXPECT_EQ(t.energyDecayPerFrame(), 0.961f);
    EXPECT_EQ(stored(SorvTweaks::kExperimentalModeKey).toBool(), false);
    // Construction alone leaves the experimental-mode key in the store, while the vibe and stride
    // defaults stay in memory and are not written.
    EXPECT_TRUE(Settings::user()->contains(SorvTweaks::kExperimentalModeKey));
    EXPECT_FALSE(Settings::user()->contains(SorvTweaks::kVibeKey));
    EXPECT_FALSE(Settings::user()->contains(SorvTweaks::kTriangleStrideKey));
}

TEST_F(TweaksTest, StoredVibeIsLoadedAndNormalised)
{
    struct Case {
        const char* stored;
        SorvVibe vibe;
        const char* after;
    };
    // Loading can rewrite the stored text: "brick" is accepted as waterfall and saved back as
    // "waterfall". Matching is case-sensitive, so "Meadow" falls back to calm and its text stays
    // as it was.
    const Case cases[] = {
        {"meadow", SorvVibe::meadow, "meadow"},
        {"brick", SorvVibe::waterfall, "waterfall"},
        {"Meadow", SorvVibe::calm, "Meadow"}, // unknown: left untouched
        {"", SorvVibe::calm, ""},
    };
    for (const Case& c : cases) {
        Settings::user()->clear();
        store(SorvTweaks::kVibeKey, QString::fromUtf8(c.stored));
        SorvTweaks t;
        EXPECT_EQ(t.vibe(), c.vibe) << c.stored;
        EXPECT_EQ(stored(SorvTweaks::kVibeKey).toString(), QString::fromUtf8(c.after)) << c.stored;
    }
}

TEST_F(TweaksTest, StoredStrideIsClampedOnLoadOnly)
{
    // The loaded range is 1 to 8: 0 and -4 rise to 1, 12 drops to 8, and 5 stays.
    const std::pair<QVariant, int> cases[] = {{0, 1}, {-4, 1}, {1, 1}, {5, 5}, {8, 8}, {12, 8}};
    for (const auto& [value, expected] : cases) {
        Settings::user()->clear();
        store(SorvTweaks::kTriangleStrideKey, value);
        SorvTweaks t;
        EXPECT_EQ(t.triangleStride(), expected) << value.toInt();
        // The clamped value is written back too, so after loading 12 the store itself holds 8.
        EXPECT_EQ(stored(SorvTweaks::kTriangleStrideKey).toInt(), expected);
    }
    {
        SorvTweaks t;
        // The setter does not clamp: 20 is kept and stored as given, and only the next object to
        // load it brings it down to 8.
        t.setTriangleStride(20);
        EXPECT_EQ(t.triangleStride(), 20);
        EXPECT_EQ(stored(SorvTweaks::kTriangleStrideKey).toInt(), 20);
    }
    SorvTweaks next;
    EXPECT_EQ(next.triangleStride(), 8);
}

TEST_F(TweaksTest, AssignmentsWriteAlwaysAndNotifyOnChange)
{
    SorvTweaks t;
    QSignalSpy vibeSpy(&t, &SorvTweaks::vibeChanged);
    t.setVibe(SorvVibe::drive);
    EXPECT_EQ(vibeSpy.count(), 1);

    // Removing the key behind the object's back makes the second write visible; a setter that
    // returned early on an equal value would leave the key missing.
    Settings::user()->remove(SorvTweaks::kVibeKey);
    t.setVibe(SorvVibe::drive); // same value: written again, no notification
    EXPECT_EQ(vibeSpy.count(), 1);
    EXPECT_EQ(stored(SorvTweaks::kVibeKey).toString(), "drive");

    QSignalSpy modeSpy(&t, &SorvTweaks::experimentalModeChanged);
    t.setExperimentalMode(true);
    t.setExperimentalMode(true);
    EXPECT_EQ(modeSpy.count(), 1);
    EXPECT_TRUE(stored(SorvTweaks::kExperimentalModeKey).toBool());

    SorvTweaks reloaded;
    EXPECT_EQ(reloaded.vibe(), SorvVibe::drive);
    EXPECT_TRUE(reloaded.experimentalMode());
}

TEST_F(TweaksTest, ResetWakeRestoresOnlyTheWakeValues)
{
    SorvTweaks t;
    t.setVibe(SorvVibe::wall);
    t.setTriangleStride(6);
    t.setSpringK(10);
    t.setAttachedSpringK(11);
    t.setSpringDamping(12);
    t.setAttachRadius(3);
    t.setMaxStretchCols(4);
    t.setEnergyDecayPerFrame(0.5f);
    t.setEnergyFromVelocity(0.9f);
    // The spies are attached after the setters have run, so they count only the notifications sent
    // by the reset.
    QSignalSpy springSpy(&t, &SorvTweaks::springKChanged);
    QSignalSpy radiusSpy(&t, &SorvTweaks::attachRadiusChanged);
    t.resetWake();
    EXPECT_EQ(springSpy.count(), 1);
    EXPECT_EQ(radiusSpy.count(), 1);
    EXPECT_EQ(t.springK(), 64.0f);
    EXPECT_EQ(t.attachedSpringK(), 200.0f);
    EXPECT_EQ(t.springDamping(), 4.0f);
    EXPECT_EQ(t.attachRadius(), 1.0f);
    EXPECT_EQ(t.maxStretchCols(), 10.0f);
    EXPECT_EQ(t.energyDecayPerFrame(), 0.961f);
    EXPECT_EQ(t.energyFromVelocity(), 0.15f);
    EXPECT_EQ(t.vibe(), SorvVibe::wall);
    EXPECT_EQ(t.triangleStride(), 6);
}

} // namespace
} // namespace sorv
