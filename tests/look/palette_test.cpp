#include "look/palette.h"
#include "look/sorv_vibe.h"
#include "platform/files/json_coding.h"

#include <gtest/gtest.h>

#include <set>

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
    const std::pair<const char*, SorvVibe> cases[] = {
        {"meadow", SorvVibe::meadow}, {"wall", SorvVibe::wall}, {"brick", SorvVibe::waterfall},
        {"Meadow", SorvVibe::sorv},   {"", SorvVibe::sorv},     {"neon", SorvVibe::sorv},
    };
    for (const auto& [text, vibe] : cases)
        EXPECT_EQ(decodeSorvVibe(Json(text)), vibe) << '"' << text << '"';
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

TEST_F(PaletteTest, PalettesHoldTheirTokens)
{
    EXPECT_EQ(Palette::calm().bg, Rgba::rgb(0.06, 0.07, 0.11));
    EXPECT_EQ(Palette::calm().border, Rgba::black(0.45));
    EXPECT_EQ(Palette::waterfall().surface, Rgba::rgb(0.06, 0.09, 0.13));
    EXPECT_EQ(Palette::sorv().foam, Rgba::white(0.92));
    EXPECT_EQ(Palette::sorv().muted, Rgba::white(0.42));
    EXPECT_EQ(Palette::meadow().accentSoft, Rgba::rgb(0.68, 0.88, 0.45));
    EXPECT_EQ(Palette::drive().danger, Rgba::rgb(0.95, 0.22, 0.32));
    EXPECT_EQ(Palette::strata().text, Rgba::rgb(0.93, 0.9, 0.85));
    EXPECT_EQ(Palette::wall().accent, Rgba::rgb(0.98, 0.55, 0.2));
    EXPECT_EQ(Palette::calm().waveformPalette[7], Rgba::rgb(0.66, 0.78, 0.92));
    EXPECT_EQ(Palette::sorv().waveformPalette[4], Rgba::rgb(0.78, 0.55, 0.92));
    EXPECT_EQ(Palette::strata().waveformPalette[0], Rgba::rgb(0.86, 0.72, 0.48));
    EXPECT_EQ(Palette::waterfall().waveformPalette, Palette::wall().waveformPalette);
    EXPECT_NE(Palette::waterfall().waveformPalette, Palette::drive().waveformPalette);
    for (SorvVibe v : kAllSorvVibes) {
        EXPECT_EQ(Palette::of(v).border.red, 0.0);
        EXPECT_EQ(Palette::of(v).accent.opacity, 1.0);
    }
    EXPECT_EQ(overdubPalette().size(), 5u);
    EXPECT_EQ(overdubPalette()[0], Rgba::rgb(0.55, 0.18, 0.75));
    EXPECT_EQ(paintColors().size(), 12u);
    EXPECT_EQ(paintColors()[11], Rgba::rgb(0.55, 0.18, 0.75));
}

TEST_F(PaletteTest, HsbaComponents)
{
    const auto red = hsbaComponents(Rgba::rgb(1, 0, 0));
    EXPECT_NEAR(red[0], 0.0, 1e-4);
    EXPECT_NEAR(red[1], 1.0, 1e-4);
    EXPECT_NEAR(red[2], 1.0, 1e-4);
    EXPECT_NEAR(red[3], 1.0, 1e-4);
    const auto blue = hsbaComponents(Rgba{0, 0, 1, 0.5});
    EXPECT_NEAR(blue[0], 2.0 / 3.0, 1e-3);
    EXPECT_NEAR(blue[3], 0.5, 1e-3);
    const auto grey = hsbaComponents(Rgba::white(0.5));
    EXPECT_EQ(grey[0], 0.0); // no hue, reported as 0
    EXPECT_NEAR(grey[2], 0.5, 1e-3);
}

} // namespace
} // namespace sorv
