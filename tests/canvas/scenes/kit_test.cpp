// The kit's logic without QML: work bar values, tool-button colours, and the waterfall
// analysis running on a worker and landing on the right take.

#include "canvas/waterfall_analysis.h"
#include "look/palette.h"
#include "look/qx_style.h"
#include "look/qx_tool_button_style.h"
#include "look/qx_work_bar.h"
#include "store/sorv_tape.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace sorv;

namespace {

TEST(QXWorkBar, AnnouncementFillSheenAndShade)
{
    using M = QXWorkBarModel;
    EXPECT_EQ(M::accessibilityValue(std::nullopt), "working");
    EXPECT_EQ(M::accessibilityValue(0.999), "99 percent");
    EXPECT_EQ(M::accessibilityValue(1.5), "150 percent");
    EXPECT_EQ(M::accessibilityValue(-0.019), "-1 percent");
    EXPECT_EQ(M::accessibilityValue(std::numeric_limits<double>::quiet_NaN()), "working");
    EXPECT_EQ(M::accessibilityValue(std::numeric_limits<double>::infinity()), "working");
    EXPECT_NEAR(M::fillWidth(0.999, 100), 99.9, 1e-9);
    EXPECT_EQ(M::fillWidth(1.5, 100), 100.0);
    EXPECT_EQ(M::fillWidth(-0.5, 100), 0.0);
    EXPECT_EQ(M::fillWidth(std::nullopt, 100), 0.0);
    // 160 wide: a 44.8 sheen, just off the bar at the start of a cycle and at its end.
    EXPECT_NEAR(M::sheenWidth(160), 44.8, 1e-9);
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
    EXPECT_EQ(spy.count(), 3);
}

TEST(QXToolButtonStyle, ColourTable)
{
    const Rgba tint = Rgba::rgb(0.9, 0.2, 0.1), bg = Rgba::rgb(0.05, 0.05, 0.1);
    struct Case {
        bool negative, pressed, active;
        ToolButtonColors expected;
    };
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

    // The default style: pressed, the label takes the vibe's background on the current accent
    // (the picked take colour while one is set).
    pickedColorOverride = Rgba::rgb(0.1, 0.8, 0.3);
    QXToolButtonColors style;
    style.setProperty("pressed", true);
    EXPECT_EQ(style.backgroundColor(), toQColor(*pickedColorOverride));
    EXPECT_EQ(style.labelColor(), toQColor(Palette::current().bg));
    pickedColorOverride.reset();
}

std::shared_ptr<SorvTape> toneTape()
{
    auto tape = std::make_shared<SorvTape>(48000.0, 2.0);
    for (std::int64_t i = 0; i < tape->capacity(); ++i)
        tape->buffer()[2 * i] = tape->buffer()[2 * i + 1] = 0.4f * float(std::sin(double(i) * 0.1));
    tape->setWriteEnd(tape->capacity());
    return tape;
}

WaveformLayer take(std::int64_t start, double created)
{
    WaveformLayer l;
    l.startSample = start;
    l.lengthSamples = 48000;
    l.createdAt = Date{created};
    return l;
}

TEST(WaterfallAnalysis, ResultLandsOnItsTakeByIdentity)
{
    auto tape = toneTape();
    std::vector<WaveformLayer> layers = {take(0, 10), take(48000, 20)};
    WaterfallAnalysis analysis;
    QSignalSpy spy(&analysis, &WaterfallAnalysis::analyzed);
    ASSERT_TRUE(analysis.start(*tape, 48000, layers[1]));
    // While it runs the engine may grow and rewrite the tape; the worker reads its own copy.
    std::fill(tape->buffer(), tape->buffer() + 2 * tape->capacity(), 0.0f);
    ASSERT_TRUE(spy.wait(60000));
    const auto key = spy.at(0).at(0).value<WaterfallAnalysis::LayerKey>();
    const auto values = spy.at(0).at(1).value<std::vector<float>>();
    ASSERT_EQ(values.size(), 576u);
    EXPECT_GT(*std::max_element(values.begin(), values.end()), 0.99f);

    // A take inserted before it moves it to index 2: the result still finds it.
    layers.insert(layers.begin(), take(5, 5));
    ASSERT_TRUE(WaterfallAnalysis::apply(layers, key, values));
    EXPECT_FALSE(layers[0].spectral);
    EXPECT_FALSE(layers[1].spectral);
    EXPECT_EQ(layers[2].spectral, values);
    // A take that is gone takes nothing.
    layers.pop_back();
    EXPECT_FALSE(WaterfallAnalysis::apply(layers, key, values));

    // Nothing to analyse: no run.
    EXPECT_FALSE(analysis.start(*tape, tape->writeEnd(), layers[0]));
}

TEST(WaterfallAnalysis, AClearDropsResultsStartedBeforeIt)
{
    auto tape = toneTape();
    WaterfallAnalysis analysis;
    QSignalSpy spy(&analysis, &WaterfallAnalysis::analyzed);
    ASSERT_TRUE(analysis.start(*tape, 0, take(0, 1)));
    analysis.clear();
    ASSERT_TRUE(analysis.start(*tape, 0, take(0, 2)));
    analysis.waitForDone();
    ASSERT_TRUE(spy.wait(60000));
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<WaterfallAnalysis::LayerKey>().createdAt, 2.0);
}

} // namespace
