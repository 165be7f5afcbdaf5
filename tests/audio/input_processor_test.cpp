// The input processor's passes: dead zone, easing, balance, filters, muting.
#include "audio/input_processor.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sorv;

namespace {

// Lets the eased coordinates settle on pan/distance (an empty block still eases).
void settle(InputProcessor& p, float pan, float distance)
{
    p.setPan(pan);
    p.setDistance(distance);
    float none = 0;
    for (int i = 0; i < 400; ++i)
        p.processStereo(&none, &none, &none, &none, 0);
}

} // namespace

TEST(InputProcessor, DeadZoneKeepsTheCentreAndStretchesTheRest)
{
    struct Case {
        float v, dz, expected;
    };
    for (const Case& c :
         {Case{0.1f, 0.1f, 0.0f}, Case{0.55f, 0.1f, 0.5f}, Case{1.0f, 0.1f, 1.0f}, Case{-0.55f, 0.1f, -0.5f},
          Case{-0.05f, 0.1f, 0.0f}, Case{0.5f, 2.0f, 0.0f}, Case{0.3f, -1.0f, 0.3f}, Case{3.0f, 0.1f, 1.0f}})
        EXPECT_FLOAT_EQ(InputProcessor::applyDeadzone(c.v, c.dz), c.expected) << c.v << " " << c.dz;
}

TEST(InputProcessor, EasesOncePerBlockEvenWhenEmpty)
{
    InputProcessor p;
    p.setPan(1.0f);
    float none = 0;
    p.processMono(&none, &none, &none, 0);
    EXPECT_FLOAT_EQ(p.panSmoothed(), 0.18f);
    p.processMono(&none, &none, &none, 0);
    EXPECT_FLOAT_EQ(p.panSmoothed(), 0.3276f);
}

TEST(InputProcessor, WorkedValuesOfTheFieldsCornersAndCentre)
{
    // First output sample from rest for a constant input of 1 on both channels, and the level the
    // output settles at (high-pass settles at 0).
    struct Case {
        const char* name;
        float pan, distance;
        float firstL, firstR, settledL, settledR;
    };
    const Case cases[] = {
        {"centre", 0, 0, 1.0f, 1.0f, 1.0f, 1.0f},
        {"full right", 1, 0, 0.0f, 0.25f, 0.0f, 0.25f},
        {"full bottom", 0, -1, 0.06f * 0.1125f, 0.06f * 0.1125f, 0.1125f, 0.1125f},
        {"full top", 0, 1, 0.0375f * 0.82f, 0.0375f * 0.82f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        InputProcessor p;
        settle(p, c.pan, c.distance);
        std::vector<float> in(4096, 1.0f), outL(4096), outR(4096);
        p.processStereo(in.data(), in.data(), outL.data(), outR.data(), 4096);
        EXPECT_NEAR(outL[0], c.firstL, 1e-6f) << c.name;
        EXPECT_NEAR(outR[0], c.firstR, 1e-6f) << c.name;
        EXPECT_NEAR(outL.back(), c.settledL, 1e-4f) << c.name;
        EXPECT_NEAR(outR.back(), c.settledR, 1e-4f) << c.name;
    }
}

TEST(InputProcessor, MutingSilencesAndResetsTheStatesEachPassOwns)
{
    for (bool stereo : {true, false}) {
        InputProcessor p;
        settle(p, 0, 0.5f); // some high-pass, so the followers hold state
        std::vector<float> in(256, 0.7f), outL(256), outR(256);
        p.processStereo(in.data(), in.data(), outL.data(), outR.data(), 256);
        const float follower = p.hpFollowerL();
        const float eased = p.distSmoothed();
        ASSERT_NE(follower, 0.0f);
        p.setMuted(true);
        if (stereo)
            p.processStereo(in.data(), in.data(), outL.data(), outR.data(), 256);
        else
            p.processMono(in.data(), outL.data(), outR.data(), 256);
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(outL[i] == 0.0f && outR[i] == 0.0f);
        EXPECT_EQ(p.lpStateL(), 0.0f);
        EXPECT_EQ(p.hpFollowerL(), stereo ? follower : 0.0f);
        EXPECT_EQ(p.distSmoothed(), eased); // easing is frozen while muted
    }
}
