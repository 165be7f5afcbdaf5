// The take's level batch keeps a fixed size by pooling neighbours, covering the whole segment.
#include "audio/level_batch.h"

#include <gtest/gtest.h>

using namespace sorv;

TEST(LevelBatch, FoldsPairsWhenFullAndPoolsLaterBlocksAtTheSameStride)
{
    struct Case {
        int appended;
        QList<float> values; // what the batch shows
        int stride;
        QList<float> taken; // what take() hands over
    };
    // Values 1, 2, 3 … appended to a batch of four.
    const Case cases[] = {
        {3, {1, 2, 3}, 1, {1, 2, 3}}, {4, {1, 2, 3, 4}, 1, {1, 2, 3, 4}},
        {5, {2, 4}, 2, {2, 4, 5}}, // 5 waits in the pool for its partner
        {6, {2, 4, 6}, 2, {2, 4, 6}}, {9, {2, 4, 6, 8}, 2, {2, 4, 6, 8, 9}},
        {10, {4, 8}, 4, {4, 8, 10}},  {20, {8, 16}, 8, {8, 16, 20}},
    };
    for (const Case& c : cases) {
        LevelBatch batch(4);
        for (int i = 1; i <= c.appended; ++i)
            batch.append(float(i));
        EXPECT_EQ(batch.values(), c.values) << c.appended;
        EXPECT_EQ(batch.stride(), c.stride) << c.appended;
        EXPECT_EQ(batch.take(), c.taken) << c.appended;
        EXPECT_TRUE(batch.isEmpty());
        EXPECT_EQ(batch.stride(), 1);
    }
}
