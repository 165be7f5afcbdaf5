// The kit pieces' models without QML: work bar values and tool-button colours.

#include "look/qx_style.h"
#include "look/qx_tool_button_colors.h"
#include "look/qx_work_bar_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

using namespace sorv;

namespace {

TEST(QXWorkBar, AnnouncementFillSheenAndShade)
{
    using M = QXWorkBarModel;
    // The percentage is cut toward zero, not rounded: 99.9 reads 99 and -1.9 reads -1. Values
    // outside 0 to 1 are announced as they are, while an absent or non-finite one has no
    // percentage and reads as working.
    EXPECT_EQ(M::accessibilityValue(std::nullopt), "working");
    EXPECT_EQ(M::accessibilityValue(0.999), "99 percent");
    EXPECT_EQ(M::accessibilityValue(1.5), "150 percent");
    EXPECT_EQ(M::accessibilityValue(-0.019), "-1 percent");
    EXPECT_EQ(M::accessibilityValue(std::numeric_limits<double>::quiet_NaN()), "working");
    EXPECT_EQ(M::accessibilityValue(std::numeric_limits<double>::infinity()), "working");
    // The fill, unlike the announcement, is clamped to the bar: 1.5 fills 100 of 100 and -0.5
    // fills 0.
    EXPECT_NEAR(M::fillWidth(0.999, 100), 99.9, 1e-9);
    EXPECT_EQ(M::fillWidth(1.5, 100), 100.0);
    EXPECT_EQ(M::fillWidth(-0.5, 100), 0.0);
    EXPECT_EQ(M::fillWidth(std::nullopt, 100), 0.0);
    // 160 wide: a 44.8 sheen, just off the bar at the start of a cycle and at its end.
    EXPECT_NEAR(M::sheenWidth(160), 44.8, 1e-9);
    // The sheen travels its own width plus the bar's, 44.8 + 160 = 204.8, in one cycle of 1400.
    // The second sample sits just short of 1400, and its tolerance absorbs the difference.
    EXPECT_NEAR(M::sheenOffset(0.0, 160), -44.8, 1e-9);
    EXPECT_NEAR(M::sheenOffset(1.4 * 1000 - 1e-9, 160), 160.0, 1e-6);
    EXPECT_EQ(M::shadeHeight(4), 2.0);
    EXPECT_EQ(M::shadeHeight(20), 6.0);

    QXWorkBarModel bar;
    QSignalSpy spy(&bar, &QXWorkBarModel::changed);
    bar.setFractionValue(QVariant(0.25));
    bar.setProperty("barWidth", 200.0);
    EXPECT_EQ(bar.fillWidthValue(), 50.0);
    EXPECT_EQ(bar.accessibleValueText(), "25 percent");
    bar.setFractionValue(QVariant());
    EXPECT_FALSE(bar.hasFraction());
    // One signal each for the fraction, the width and clearing the fraction. A misspelt property
    // name would only create a dynamic property and leave the count short.
    EXPECT_EQ(spy.count(), 3);
}

TEST(QXToolButtonStyle, ColourTable)
{
    const Rgba tint = Rgba::rgb(0.9, 0.2, 0.1), bg = Rgba::rgb(0.05, 0.05, 0.1);
    struct Case {
        bool negative, pressed, active;
        ToolButtonColors expected;
    };
    // Expected colours are the label first, then the background. Pressed decides the result in
    // each row that has it; otherwise an active button fills with the tint at 0.85 or, when
    // negative, only tints its label.
    const Case cases[] = {
        {false, true, false, {bg, tint}},
        {false, true, true, {bg, tint}},
        {false, false, true, {bg, tint.withOpacity(0.85)}},
        {false, false, false, {qxMuted, qxFill}},
        {true, true, false, {bg, tint}},
        {true, false, true, {tint, qxFill}},
        {true, false, false, {qxMuted, qxFill}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolButtonColors(c.negative, c.pressed, c.active, tint, bg), c.expected)
            << c.negative << c.pressed << c.active;

    // Without a tint of its own, a pressed button lights up in the current accent with the
    // palette's background as its label.
    const QColor accent = toQColor(Rgba::rgb(0.1, 0.8, 0.3)), paletteBg = toQColor(bg);
    QXToolButtonColors style;
    QSignalSpy changed(&style, &QXToolButtonColors::changed);
    style.setProperty("pressed", true);
    style.setProperty("currentAccent", accent);
    style.setProperty("paletteBackground", paletteBg);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(style.backgroundColor(), accent);
    EXPECT_EQ(style.labelColor(), paletteBg);
    // A tint of its own takes precedence over the accent set earlier.
    style.setProperty("tint", QColor(Qt::red));
    EXPECT_EQ(style.backgroundColor(), QColor(Qt::red));
}

} // namespace
