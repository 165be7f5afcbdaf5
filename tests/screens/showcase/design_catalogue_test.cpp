// The catalogue's demo state and what its sections list: toggles, tiles and their haptics, the
// joystick read-out, the colour chips and one thumbnail per vibe.

#include "kit/haptics/haptics.h"
#include "look/palette.h"
#include "screens/showcase/design_catalogue.h"
#include "screens/showcase/showcase_texts.h"
#include "store/model/sorv_recording.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Exercises the catalogue's model without any QML: each test acts on a fresh DesignCatalogue and
// checks its state, the signals it sends and the haptics it asks for. SetUp hands the sheet the
// fixture's own Haptics, so the counters start from nothing in each test. That member is declared
// before the sheet and so destroyed after it, which keeps the pointer valid for the sheet's whole
// life. Lists are read as variant maps by string key.
struct Catalogue : ::testing::Test {
    Haptics haptics;
    DesignCatalogue sheet;
    void SetUp() override { sheet.setHaptics(&haptics); }
};

TEST_F(Catalogue, FirstShow)
{
    EXPECT_FALSE(sheet.openInfo());
    EXPECT_TRUE(sheet.demoOn());
    EXPECT_FALSE(sheet.demoOff());
    EXPECT_EQ(sheet.demoChoice(), 1);
    // The start choice is an index, so reordering the tiles without moving the default would break
    // this pairing of index 1 with its label.
    EXPECT_EQ(sheet.tiles().at(1).toMap()["label"], "SELECTED");
    EXPECT_EQ(sheet.demoSeg(), 0);
    EXPECT_EQ(sheet.joystickReadout(), QStringLiteral("x +0.00   y +0.00   — drag, click to reset"));
}

TEST_F(Catalogue, TogglesFlipTheirOwnRowThenTap)
{
    // Spies on the ON row's signal only; the count is read after one flip, before the later ones
    // add to it.
    QSignalSpy on(&sheet, &DesignCatalogue::demoOnChanged);
    sheet.flipToggle(DesignCatalogue::OnRow);
    EXPECT_FALSE(sheet.demoOn());
    EXPECT_FALSE(sheet.demoOff());
    EXPECT_EQ(on.count(), 1);
    sheet.flipToggle(DesignCatalogue::OffRow);
    sheet.flipToggle(DesignCatalogue::OnRow);
    EXPECT_TRUE(sheet.demoOn() && sheet.demoOff()); // both may be on at once
    // Three flips, three taps; the selection tick belongs to the tiles and stays at zero here.
    EXPECT_EQ(haptics.softImpactCount(), 3);
    EXPECT_EQ(haptics.selectionCount(), 0);
}

TEST_F(Catalogue, TilesSelectOneWithTheTickFirst)
{
    // The haptic comes before the change: at the time of the tick the old choice still holds.
    int choiceAtTick = -1;
    // The lambda runs inside the emit, so it reads the choice as it stands at that moment. A value
    // still at -1 afterwards would mean that no haptic fired.
    QObject::connect(&haptics, &Haptics::fired, [&] { choiceAtTick = sheet.demoChoice(); });
    sheet.pickTile(3);
    EXPECT_EQ(choiceAtTick, 1);
    EXPECT_EQ(sheet.demoChoice(), 3);
    // Created after the first pick, so its count covers the repeated pick alone, while the
    // selection count below covers both.
    QSignalSpy changed(&sheet, &DesignCatalogue::demoChoiceChanged);
    sheet.pickTile(3); // the selected tile again: still a tick, no change
    EXPECT_EQ(sheet.demoChoice(), 3);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(haptics.selectionCount(), 2);
}

TEST_F(Catalogue, TileTable)
{
    QStringList tiles;
    // Flattening each tile to label/glyph lets one comparison check the count, the order and both
    // fields; "PLAIN/" is a tile whose glyph reads as empty.
    for (const QVariant& t : sheet.tiles())
        tiles << t.toMap()["label"].toString() + "/" + t.toMap()["glyph"].toString();
    EXPECT_EQ(tiles, QStringList({"GLYPH/環", "SELECTED/環", "PLAIN/", "OPTION/"}));
}

TEST_F(Catalogue, InfoPanelTogglesWithoutHaptic)
{
    sheet.toggleInfo();
    EXPECT_TRUE(sheet.openInfo());
    sheet.toggleInfo();
    EXPECT_FALSE(sheet.openInfo());
    EXPECT_EQ(haptics.softImpactCount() + haptics.selectionCount(), 0);
}

TEST(JoystickReadout, SignedTwoDecimals)
{
    // The last row pins rounding rather than truncation: 0.004 gives +0.00, and -0.996 gives
    // -1.00, where cutting digits off would give -0.99.
    const struct {
        float x, y;
        const char* text;
    } cases[] = {
        {0, 0, "x +0.00   y +0.00"},
        {0.5f, -0.25f, "x +0.50   y -0.25"},
        {-1, 1, "x -1.00   y +1.00"},
        {0.004f, -0.996f, "x +0.00   y -1.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joystickReadout(c.x, c.y), QString::fromUtf8(c.text) + "   — drag, click to reset");
}

TEST_F(Catalogue, JoystickValuesRebuildTheReadout)
{
    QSignalSpy changed(&sheet, &DesignCatalogue::joystickChanged);
    sheet.setJoyX(0.42f);
    sheet.setJoyY(-0.1f);
    // Repeats the value already held, so three setter calls make only two change signals.
    sheet.setJoyY(-0.1f);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(sheet.joystickReadout().startsWith("x +0.42   y -0.10   "));
}

QStringList chipNames(const QVariantList& chips)
{
    QStringList names;
    for (const QVariant& c : chips)
        names << c.toMap()["name"].toString();
    return names;
}

TEST_F(Catalogue, ChipsNumberedPerList)
{
    const int calm = vibeIndexOf(SorvVibe::calm);
    const QStringList wave = chipNames(sheet.chips(DesignCatalogue::Wave, calm));
    const QStringList dub = chipNames(sheet.chips(DesignCatalogue::Dub, calm));
    const QStringList paint = chipNames(sheet.chips(DesignCatalogue::Paint, calm));
    // The sizes are asserted first because front() and back() need a list that isn't empty.
    // Numbering starts at 0 in each list, so 8 wave chips end at "wave 7".
    ASSERT_EQ(wave.size(), 8);
    ASSERT_EQ(dub.size(), 5);
    ASSERT_EQ(paint.size(), 12);
    EXPECT_EQ(wave.front(), "wave 0");
    EXPECT_EQ(wave.back(), "wave 7");
    EXPECT_EQ(dub.back(), "dub 4");
    EXPECT_EQ(paint.back(), "paint 11");
    // The first overdub and the last paint colour, as the lists hold them.
    EXPECT_EQ(sheet.chips(DesignCatalogue::Dub, calm).front().toMap()["color"].value<QColor>(),
              QColor::fromRgbF(0.55f, 0.18f, 0.75f));
    EXPECT_EQ(sheet.chips(DesignCatalogue::Paint, calm).back().toMap()["color"].value<QColor>(),
              QColor::fromRgbF(0.55f, 0.18f, 0.75f));
}

TEST_F(Catalogue, OnlyTheWaveChipsFollowTheVibe)
{
    const int calm = vibeIndexOf(SorvVibe::calm), drive = vibeIndexOf(SorvVibe::drive);
    // Whole lists are compared, so one differing chip is enough here, while the two checks below
    // need every entry equal.
    EXPECT_NE(sheet.chips(DesignCatalogue::Wave, calm), sheet.chips(DesignCatalogue::Wave, drive));
    EXPECT_EQ(sheet.chips(DesignCatalogue::Dub, calm), sheet.chips(DesignCatalogue::Dub, drive));
    EXPECT_EQ(sheet.chips(DesignCatalogue::Paint, calm), sheet.chips(DesignCatalogue::Paint, drive));
    EXPECT_EQ(sheet.chips(DesignCatalogue::Wave, drive).at(2).toMap()["color"].value<QColor>(),
              toQColor(Palette::drive().waveformPalette[2]));
}

TEST_F(Catalogue, OneThumbnailPerVibeInCaseOrder)
{
    QStringList rows;
    for (const QVariant& row : sheet.thumbs()) {
        const QVariantMap map = row.toMap();
        const SorvRecording sketch = map["sketch"].value<SorvRecording>();
        // The row's index and the vibe stored in its sketch must agree; checking only the titles
        // would miss a sketch built for another vibe.
        EXPECT_EQ(sketch.vibe, vibeAtIndex(map["vibe"].toInt()));
        EXPECT_EQ(sketch.lengthSamples, 288000);
        EXPECT_EQ(sketch.layerSnapshots.size(), 3u);
        rows << map["glyph"].toString() + " " + map["title"].toString();
    }
    EXPECT_EQ(rows,
              QStringList({"静 CALM", "跡 HOBB", "環 PELLIMAR", "草 MEADOW", "車 DRIVE", "層 STRATA", "壁 WALL"}));
}

} // namespace
