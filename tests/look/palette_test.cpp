/*
 * Checks the seven vibes and the palettes behind them. A vibe has an index, a raw string that also
 * serves as its JSON form, and a waveform style. One function parses the string strictly, while
 * the JSON decoder falls back to a vibe for text it does not know. Each vibe leads to a palette
 * object of its own, whose colours are checked one by one.
 */
#include "look/palette.h"
#include "look/sorv_vibe.h"
#include "platform/files/json_coding.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sorv {
namespace {

class PaletteTest : public ::testing::Test {};

TEST_F(PaletteTest, VibesKeepTheirIndexOrderRawValuesAndStyles)
{
    struct Row {
        SorvVibe vibe;
        const char* raw;
        WaveformStyle style;
    };
    // The row number is the expected index, so the order here must match kAllSorvVibes. Raw string
    // and style are separate names: sorv draws as watercolor and meadow as grass.
    const Row rows[] = {
        {SorvVibe::calm, "calm", WaveformStyle::calm},
        {SorvVibe::waterfall, "waterfall", WaveformStyle::waterfall},
        {SorvVibe::sorv, "sorv", WaveformStyle::watercolor},
        {SorvVibe::meadow, "meadow", WaveformStyle::grass},
        {SorvVibe::drive, "drive", WaveformStyle::drive},
        {SorvVibe::strata, "strata", WaveformStyle::strata},
        {SorvVibe::wall, "wall", WaveformStyle::wall},
    };
    for (int i = 0; i < 7; ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(kAllSorvVibes[std::size_t(i)], r.vibe);
        EXPECT_EQ(vibeIndexOf(r.vibe), i);
        EXPECT_EQ(rawValue(r.vibe), r.raw);
        EXPECT_EQ(sorvVibeFromRawValue(r.raw), r.vibe);
        EXPECT_EQ(styleOf(r.vibe), r.style) << r.raw;
        EXPECT_EQ(jsonSorvVibe(r.vibe), Json(r.raw));
    }
    EXPECT_EQ(sorvVibeFromRawValue("brick"), std::nullopt);
    EXPECT_EQ(sorvVibeFromRawValue("Calm"), std::nullopt);
}

TEST_F(PaletteTest, StoredVibesDecodeLeniently)
{
    // brick, which the strict parser rejects, becomes waterfall here; other unknown text, wrong
    // capitals included, becomes sorv instead of failing.
    const std::pair<const char*, SorvVibe> cases[] = {
        {"meadow", SorvVibe::meadow}, {"wall", SorvVibe::wall}, {"brick", SorvVibe::waterfall},
        {"Meadow", SorvVibe::sorv},   {"", SorvVibe::sorv},     {"neon", SorvVibe::sorv},
    };
    for (const auto& [text, vibe] : cases)
        EXPECT_EQ(decodeSorvVibe(Json(text)), vibe) << '"' << text << '"';
    // Only text gets the fallback; a number, null, array or object throws, so data of the wrong
    // type is not mistaken for a choice.
    for (const Json& bad : {Json(3), Json(nullptr), Json::array({"calm"}), Json::object()})
        EXPECT_THROW(decodeSorvVibe(bad), JsonDecodeError) << bad.dump();
}

TEST_F(PaletteTest, VisibleCasesHideTheExperimentalVibes)
{
    EXPECT_EQ(visibleCases(false),
              (std::vector<SorvVibe>{SorvVibe::calm, SorvVibe::waterfall, SorvVibe::sorv, SorvVibe::meadow,
                                     SorvVibe::drive}));
    const auto all = visibleCases(true);
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[5], SorvVibe::strata);
    EXPECT_EQ(all[6], SorvVibe::wall);
}

// Each vibe looks up a palette of its own, and every colour of it was given: a palette written
// with a token left out ends in opaque black (Rgba's default) or with its colours a place off.
TEST_F(PaletteTest, EveryVibeLooksUpItsOwnPaletteWithEveryColourGiven)
{
    const std::pair<SorvVibe, const Palette& (*)()> named[] = {
        {SorvVibe::calm, &Palette::calm},     {SorvVibe::waterfall, &Palette::waterfall},
        {SorvVibe::sorv, &Palette::sorv},     {SorvVibe::meadow, &Palette::meadow},
        {SorvVibe::drive, &Palette::drive},   {SorvVibe::strata, &Palette::strata},
        {SorvVibe::wall, &Palette::wall},
    };
    // A vibe added to the list without a row here stops the test at once, before the loop can pass
    // without it.
    ASSERT_EQ(std::size(named), kAllSorvVibes.size());
    std::set<const Palette*> distinct;
    for (const auto& [vibe, palette] : named) {
        SCOPED_TRACE(std::string(rawValue(vibe)));
        const Palette& p = Palette::of(vibe);
        // Compares addresses: of() must hand back the very object the named function does, not an
        // equal copy.
        EXPECT_EQ(&p, &palette());
        // The set orders by address and so cannot notice two equal palettes; each new one is
        // compared by content with those before it.
        for (const Palette* other : distinct)
            EXPECT_NE(p, *other) << "two vibes share one palette";
        distinct.insert(&p);

        const std::pair<const char*, Rgba> tokens[] = {
            {"bg", p.bg},       {"surface", p.surface}, {"border", p.border}, {"accent", p.accent},
            {"accentSoft", p.accentSoft}, {"foam", p.foam}, {"muted", p.muted}, {"text", p.text},
            {"danger", p.danger},
        };
        std::vector<std::pair<std::string, Rgba>> colours(std::begin(tokens), std::end(tokens));
        for (std::size_t i = 0; i < p.waveformPalette.size(); ++i)
            colours.emplace_back("waveformPalette[" + std::to_string(i) + "]", p.waveformPalette[i]);
        for (const auto& [token, c] : colours) {
            // Opaque black is thus reserved as the mark of a token left out, so a palette that
            // wants black has to use a shade slightly off it.
            EXPECT_NE(c, Rgba{}) << token << " was left out";
            // The range is written as two comparisons that must both hold, so a NaN component
            // fails as well.
            for (double v : {c.red, c.green, c.blue, c.opacity})
                EXPECT_TRUE(v >= 0.0 && v <= 1.0) << token << " has a component of " << v;
        }
        // The border is a shade laid over what lies under it; everything else is drawn solid.
        EXPECT_LT(p.border.opacity, 1.0);
        for (const auto& [token, c] : colours) {
            if (token != "border") {
                EXPECT_EQ(c.opacity, 1.0) << token;
            }
        }
    }
}

TEST_F(PaletteTest, HsbaComponents)
{
    const auto red = hsbaComponents(Rgba::rgb(1, 0, 0));
    EXPECT_NEAR(red[0], 0.0, 1e-4);
    EXPECT_NEAR(red[1], 1.0, 1e-4);
    EXPECT_NEAR(red[2], 1.0, 1e-4);
    EXPECT_NEAR(red[3], 1.0, 1e-4);
    const auto blue = hsbaComponents(Rgba{0, 0, 1, 0.5});
    // Hue runs from 0 to 1, so blue, at 240 of 360 degrees, is 2/3.
    EXPECT_NEAR(blue[0], 2.0 / 3.0, 1e-3);
    EXPECT_NEAR(blue[3], 0.5, 1e-3);
    const auto grey = hsbaComponents(Rgba::white(0.5));
    EXPECT_EQ(grey[0], 0.0); // no hue, reported as 0
    EXPECT_NEAR(grey[2], 0.5, 1e-3);
}

} // namespace
} // namespace sorv
