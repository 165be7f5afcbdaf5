// The waterfall analysis running on a worker and landing on the right take.

#include "canvas/waterfall_analysis/waterfall_analysis.h"
#include "store/model/sorv_tape.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace sorv;

namespace {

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
