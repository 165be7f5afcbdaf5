// The chain's render pass, slot swaps and load rules, over scripted units.

#include "audio/fx_chain_state.h"
#include "audio/input_fx_chain.h"
#include "fx_test_support.h"

#include "support/patience.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace sorv;
using namespace sorv::test;

namespace {

// Drives the effect chain with units from a scripted host, whose component strings choose a unit's
// gain, failure or refusal, and compares samples, slot contents and printed reports with known
// values. Units go in through load and its callback, or through apply with a whole FXChainState.
// Slots 0 and 1 run in series as patch A, slot 2 feeds patch B, and the output is a weighted sum
// of the dry input and both patches. A changed mix ramps over rendered samples, so tests that
// compare a patch's gain settle the mix first.
constexpr double kRate = 48000.0;

// A stereo test signal that depends on the frame index alone, so two blocks of equal length are
// identical. The tests rely on this: they render one block in place and keep a second as the
// untouched input. Left and right differ in rate and level, so swapped channels would show.
struct Block {
    std::vector<float> l, r;
    explicit Block(std::uint32_t n) : l(n), r(n)
    {
        for (std::uint32_t i = 0; i < n; ++i) {
            l[i] = std::sin(0.01f * float(i)) * 0.8f;
            r[i] = std::cos(0.013f * float(i)) * 0.6f;
        }
    }
};

// Loads a unit and waits for its callback, which may come inside load or on a later turn of the
// event loop. An ASSERT here leaves this helper only, not the calling test.
void loadNow(InputFXChain& chain, const std::string& uri, int slot)
{
    std::optional<QString> error = QStringLiteral("not completed");
    bool done = false;
    chain.load(ScriptedHost::component(uri), slot, kRate, [&](std::optional<QString> e) {
        error = e;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }, kWaitMs));
    // The streamed text is evaluated only when the assertion fails, so error is not dereferenced
    // while it is empty.
    ASSERT_FALSE(error) << error->toStdString();
}

} // namespace

// One row of the mix table: the two control values as set, before any clamping, and the three
// weights they should give. For crossfade 1 and wetDry 0.5 the leak is 1/9, so A gets 0.5 × 8/9
// and B 0.5 × 1/9.
struct MixCase {
    float crossfade, wetDry;
    float dry, gainA, gainB; // expected: dry × in + gainA × patchA + gainB × patchB
};

class FXChainMix : public ::testing::TestWithParam<MixCase> {};

// Takes patch gains of 2 and 3 so that each share can be told apart in the sum. With crossfade
// 0.25 and wetDry 0.75, s is 0.0625 × 2.5 = 0.15625 and the leak 1/18, so A's share before scaling
// is 1/18 + 0.15625 × 8/9 = 0.19444 and B's is 0.80556. The rows with wetDry 1 have no leak, so an
// end position there silences the other patch.
TEST_P(FXChainMix, BlendsPatchesAndDryInput)
{
    const MixCase c = GetParam();
    ScriptedHost host;
    InputFXChain chain(4096, &host);
    loadNow(chain, "gain:2", 0); // patch A = 2 × input
    loadNow(chain, "gain:3", 2); // patch B = 3 × input
    chain.setCrossfade(c.crossfade);
    chain.setWetDry(c.wetDry);
    // Without this the first samples would still carry weights on their way from the old mix, and
    // the comparison from sample 0 would fail.
    settleMix(chain);
    Block in(256), out(256);
    chain.render(out.l.data(), out.r.data(), 256, 0);
    for (std::uint32_t i = 0; i < 256; ++i) {
        const float expectL = c.dry * in.l[i] + c.gainA * 2.0f * in.l[i] + c.gainB * 3.0f * in.l[i];
        const float expectR = c.dry * in.r[i] + c.gainA * 2.0f * in.r[i] + c.gainB * 3.0f * in.r[i];
        ASSERT_NEAR(out.l[i], expectL, 1e-5f) << i;
        ASSERT_NEAR(out.r[i], expectR, 1e-5f) << i;
    }
}

// gA = leak + s(1 − 2 leak), gB = leak + (1 − s)(1 − 2 leak), scaled by w; s the smoothstep of c.
INSTANTIATE_TEST_SUITE_P(Table, FXChainMix,
                         ::testing::Values(MixCase{0.5f, 0.0f, 1.0f, 0.0f, 0.0f}, // dry only
                                           MixCase{0.5f, 1.0f, 0.0f, 0.5f, 0.5f}, // half and half
                                           MixCase{1.0f, 0.5f, 0.5f, 0.5f * 8.0f / 9.0f, 0.5f / 9.0f},
                                           MixCase{0.25f, 0.75f, 0.25f, 0.75f * 0.1944444f, 0.75f * 0.8055556f},
                                           MixCase{-3.0f, 1.0f, 0.0f, 0.0f, 1.0f}, // clamped to 0
                                           MixCase{7.0f, 9.0f, 0.0f, 1.0f, 0.0f}, // clamped to 1
                                           MixCase{0.0f, -2.0f, 1.0f, 0.0f, 0.0f}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(FXChain, APadJumpRampsTheMixSampleBySampleAndARestoredChainTakesItsOwnAtOnce)
{
    ScriptedHost host;
    InputFXChain chain(4096, &host);
    loadNow(chain, "gain:2", 0); // patch A = 2 × input
    chain.setCrossfade(1.0f);
    chain.setWetDry(0.0f);
    settleMix(chain);
    // A level input: dry it stays 0.5, fully wet it becomes 1.0 (patch A alone).
    std::vector<float> l(2 * InputFXChain::mixRampFrames, 0.5f), r = l;
    // The jump is made after the dry mix has settled, so the render below starts from 0.5 and its
    // buffer, two ramps long, holds the whole ramp and the level after it.
    chain.setWetDry(1.0f);
    chain.render(l.data(), r.data(), std::uint32_t(l.size()), 0);
    float largest = 0.0f;
    float previous = 0.5f;
    for (float v : l) {
        largest = std::max(largest, std::fabs(v - previous));
        previous = v;
    }
    // The output rises by 0.5 in total, an average of 0.5 / mixRampFrames a sample. The bound
    // allows four times that slope, yet a jump of 0.5 in one sample would break it.
    EXPECT_LE(largest, 2.0f / float(InputFXChain::mixRampFrames)) << "a step, not a ramp";
    // The ramp must already move in the first sample; a level first sample would mean the change
    // waited.
    EXPECT_GT(l[0], 0.5f);
    EXPECT_FLOAT_EQ(l.back(), 1.0f);
    EXPECT_LT(l[InputFXChain::mixRampFrames / 2], 1.0f);

    // A whole chain restored: its mix is there in the first sample.
    FXChainState dry;
    dry.wetDry = 0.0f;
    dry.crossfade = 1.0f;
    chain.apply(dry, kRate);
    std::vector<float> l2(64, 0.5f), r2 = l2;
    chain.render(l2.data(), r2.data(), 64, 0);
    EXPECT_EQ(l2.front(), 0.5f);
}

TEST(FXChain, EmptySlotsOversizedBlocksAndBypassLeaveInputAlone)
{
    ScriptedHost host;
    InputFXChain chain(4096, &host);
    // An empty slot hands its input on, so both patches equal the dry signal, and the weights add
    // up to 1: (1 − w) + w(gA + gB), where gA + gB = 1. The output therefore stays the input even
    // while the mix is still ramping, and no settling is needed.
    for (float c : {0.0f, 0.3f, 1.0f})
        for (float w : {0.0f, 0.5f, 1.0f}) {
            chain.setCrossfade(c);
            chain.setWetDry(w);
            Block in(512), out(512);
            chain.render(out.l.data(), out.r.data(), 512, 0);
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR(out.l[i], in.l[i], 1e-6f);
        }
    // The pass count tells the two untouched outputs below apart: an oversized block is not
    // counted as a pass, a bypassed one is.
    const auto passes = chain.renderPasses();

    loadNow(chain, "gain:2", 0);
    // One frame more than the 4096 the chain was built for. Such a block is left as it is, not
    // split or cut short, even with a unit loaded.
    Block big(4097), bigIn(4097);
    chain.render(big.l.data(), big.r.data(), 4097, 0);
    EXPECT_EQ(big.l, bigIn.l);
    EXPECT_EQ(chain.renderPasses(), passes);

    chain.setBypassAll(true);
    Block in(256), out(256);
    chain.render(out.l.data(), out.r.data(), 256, 0);
    EXPECT_EQ(out.l, in.l);
    EXPECT_EQ(out.r, in.r);
    EXPECT_EQ(chain.renderPasses(), passes + 1);

    // A slot's own bypass gives the dry signal back too.
    chain.setBypassAll(false);
    chain.setWetDry(1.0f);
    chain.setCrossfade(1.0f);
    // The unit stays loaded at full wet on patch A, so a bypass that failed would double the
    // signal.
    chain.setBypassed(0, true);
    Block out2(256);
    chain.render(out2.l.data(), out2.r.data(), 256, 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR(out2.l[i], in.l[i], 1e-6f);
}

TEST(FXChain, FailingSlotPassesItsInputOnCountsAndReportsOnce)
{
    ScriptedHost host;
    InputFXChain chain(4096, &host);
    loadNow(chain, "gain:2", 0);
    chain.setCrossfade(1.0f); // patch A only
    chain.setWetDry(1.0f);
    // Settled before the failing unit goes in, so the count of 5 below comes from the loop's own
    // blocks.
    settleMix(chain);
    loadNow(chain, "fail:-7", 1);
    // Capturing starts after the loads, so the exact comparison below covers what the five rounds
    // print.
    testing::internal::CaptureStdout();
    for (int n = 0; n < 5; ++n) {
        Block in(128), out(128);
        chain.render(out.l.data(), out.r.data(), 128, 0);
        for (int i = 0; i < 128; ++i)
            ASSERT_NEAR(out.l[i], 2.0f * in.l[i], 1e-5f); // slot 0's output went through slot 1
        // Drained in each round, so the single line shows that the chain reports a repeated
        // failure once. Draining once after the loop could not tell that from five failures merged
        // into one report.
        chain.drainReports();
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "[InputFX] slot 1 'fail:-7' render failed: -7 frames=128\n");
    // The count goes on after the report has been printed, and the unit that works in slot 0 has
    // none of its own.
    EXPECT_EQ(chain.renderFailures(1).count, 5u);
    EXPECT_EQ(chain.renderFailures(1).lastStatus, -7);
    EXPECT_EQ(chain.renderFailures(0).count, 0u);

    loadNow(chain, "fail:-7", 1); // a new load starts counting afresh
    EXPECT_EQ(chain.renderFailures(1).count, 0u);
    EXPECT_EQ(chain.renderFailures(1).lastStatus, 0);
}

// The chain prints what its units' renders handed over by itself while one is loaded (its timer
// runs only then), and what the last one handed over as it is cleared.
TEST(FXChain, AFailureIsPrintedByTheChainItselfWhileLoadedAndAsTheLastUnitLeaves)
{
    ScriptedHost host;
    InputFXChain chain(4096, &host);
    const auto failOnce = [&] {
        Block in(128), out(128);
        chain.render(out.l.data(), out.r.data(), 128, 0);
    };
    loadNow(chain, "fail:-7", 0);
    testing::internal::CaptureStdout();
    failOnce();
    // Looked at between turns of the event loop: the capture ends at each look and starts again.
    std::string printed;
    // qWaitFor runs the event loop between looks, which lets the chain's timer fire; nothing here
    // calls drainReports.
    const bool drained = QTest::qWaitFor(
        [&] {
            printed += testing::internal::GetCapturedStdout();
            if (!printed.empty())
                return true;
            testing::internal::CaptureStdout();
            return false;
        },
        kPatienceMs);
    // On success the predicate has already ended the capture. On a timeout it left one running,
    // which must be ended here because gtest allows one stdout capture at a time.
    if (!drained)
        printed += testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "[InputFX] slot 0 'fail:-7' render failed: -7 frames=128\n");

    loadNow(chain, "fail:-3", 0);
    // Rendered before the capture starts and with no turn of the event loop before clearSlot, so
    // the line can reach the capture only if clearing the slot prints it.
    failOnce();
    testing::internal::CaptureStdout();
    chain.clearSlot(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[InputFX] slot 0 'fail:-3' render failed: -3 frames=128\n");
}

TEST(FXChain, FailedLoadKeepsTheWorkingUnit)
{
    ScriptedHost host;
    InputFXChain chain(4096, &host);
    loadNow(chain, "gain:2", 0);
    std::optional<QString> error;
    chain.load(ScriptedHost::component("refuse"), 0, kRate, [&](std::optional<QString> e) { error = e; });
    // No wait here: this refusal comes back before load returns. The state-refuse load below may
    // answer later and is waited for.
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "v2 instantiate failed: -10875");
    EXPECT_TRUE(chain.isSlotLoaded(0));
    EXPECT_EQ(chain.slotName(0), "gain:2");

    // error still holds the first refusal, so a separate flag is needed to tell when the second
    // load has answered.
    bool done = false;
    chain.load(ScriptedHost::component("state-refuse"), 0, kRate, [&](std::optional<QString> e) {
        error = e;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }, kWaitMs));
    EXPECT_EQ(*error, "Instantiate failed: scripted refusal");
    EXPECT_EQ(chain.slotName(0), "gain:2");
}

TEST(FXChain, LatestLoadOfASlotWinsAndClearCancelsLoadsInFlight)
{
    ScriptedHost host;
    InputFXChain chain(4096, &host);
    int firstCalls = 0, secondCalls = 0;
    chain.load(ScriptedHost::component("state-gain:0.25"), 3, kRate, [&](auto) { ++firstCalls; });
    chain.load(ScriptedHost::component("state-gain:4"), 3, kRate, [&](auto) { ++secondCalls; });
    // Waits for both instantiations, not just the winner's callback; otherwise the first load
    // could still be on its way and the checks below would prove nothing about it.
    ASSERT_TRUE(waitUntil([&] { return secondCalls == 1 && host.instantiations == 2; }, kWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(chain.slotName(3), "state-gain:4");
    EXPECT_TRUE(chain.slotHasFullState(3));

    int thirdCalls = 0;
    chain.load(ScriptedHost::component("state-gain:0.25"), 2, kRate, [&](auto) { ++thirdCalls; });
    chain.clearSlot(2);
    // Clearing the slot does not stop the unit from being made, it discards the result. The event
    // loop then gets 20 turns of up to 5 ms each, so a late completion has time to show itself.
    ASSERT_TRUE(waitUntil([&] { return host.instantiations == 3; }, kWaitMs));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(thirdCalls, 0);
    EXPECT_FALSE(chain.isSlotLoaded(2));

    chain.clearSlot(5); // out of range: nothing
    chain.clearSlot(-1);
    EXPECT_TRUE(chain.isSlotLoaded(3));
    EXPECT_FALSE(chain.isSlotLoaded(7));
}

TEST(FXChainApply, NamedSlotsLoadOthersAreClearedAndMixDefaultsApply)
{
    ScriptedHost host;
    InputFXChain chain(4096, &host);
    for (int slot = 0; slot < 4; ++slot)
        loadNow(chain, "gain:3", slot);
    // Values unlike the defaults, so that the 0.5 and 1.0 expected after apply must come from a
    // state that names neither.
    chain.setCrossfade(0.1f);
    chain.setWetDry(0.2f);

    FXChainState state;
    FXSlotState entry;
    entry.slot = 2;
    entry.componentID = "gain:0.5";
    entry.name = "ignored";
    entry.bypass = true;
    // Keys are parameter ids written as text. "x1" is no number and is dropped, which the snapshot
    // below shows by holding just "0" and "42".
    entry.v2Params = std::map<std::string, float>{{"42", 0.75f}, {"x1", 9.0f}, {"0", 1.5f}};
    state.slotStates.push_back(entry);
    FXSlotState missing = entry;
    missing.slot = 1;
    missing.componentID = "not-installed";
    state.slotStates.push_back(missing);
    FXSlotState outOfRange = entry;
    outOfRange.slot = 7;
    state.slotStates.push_back(outOfRange);

    chain.apply(state, kRate);
    EXPECT_FLOAT_EQ(chain.crossfade(), 0.5f);
    EXPECT_FLOAT_EQ(chain.wetDry(), 1.0f);
    // Slots 0 and 3 are not named: emptied. Slot 1 names an effect not installed: kept.
    EXPECT_FALSE(chain.isSlotLoaded(0));
    EXPECT_FALSE(chain.isSlotLoaded(3));
    EXPECT_TRUE(chain.isSlotLoaded(1));
    EXPECT_EQ(chain.slotName(1), "gain:3");
    ASSERT_TRUE(chain.isSlotLoaded(2));
    EXPECT_EQ(chain.slotName(2), "gain:0.5"); // the installed component's name
    EXPECT_TRUE(chain.isBypassed(2));
    EXPECT_EQ(chain.v2ParamValue(2, 42), 0.75f);
    EXPECT_EQ(chain.v2ParamValue(2, 0), 1.5f);

    const FXChainState snap = chain.snapshot();
    // Slots 1 and 2 are left, in slot order, so index 1 below is slot 2.
    ASSERT_EQ(snap.slotStates.size(), 2u);
    EXPECT_EQ(snap.slotStates[1].slot, 2);
    EXPECT_TRUE(snap.slotStates[1].bypass);
    // This unit is saved by its parameter values, so it has no state bytes of its own.
    EXPECT_FALSE(snap.slotStates[1].pluginState);
    EXPECT_EQ(*snap.slotStates[1].v2Params, (std::map<std::string, float>{{"0", 1.5f}, {"42", 0.75f}}));
    EXPECT_EQ(snap.crossfade, 0.5f);
}

TEST(FXChainApply, FullStateIsRestoredBeforeTheUnitRendersAndSnapshotsCarryIt)
{
    ScriptedHost host;
    InputFXChain chain(4096, &host);
    FXChainState state;
    // The component is named with gain 4 but the saved state says 0.125, so the gain heard at the
    // end tells whether the state was applied.
    state.slotStates.push_back({0, "state-gain:4", "x", false, QByteArray("0.125"), std::nullopt});
    state.slotStates.push_back(
        {2, "state-gain:4", "x", false, QByteArray("garbage"), std::map<std::string, float>{{"0", 2.0f}}});
    chain.apply(state, kRate);
    // apply returns before units with full state are in place, so the slots are polled.
    ASSERT_TRUE(waitUntil([&] { return chain.isSlotLoaded(0) && chain.isSlotLoaded(2); }, kWaitMs));
    const FXChainState snap = chain.snapshot();
    ASSERT_EQ(snap.slotStates.size(), 2u);
    EXPECT_EQ(snap.slotStates[0].pluginState, QByteArray("0.125"));
    EXPECT_FALSE(snap.slotStates[0].v2Params);
    // Unreadable state falls back to the parameter values.
    EXPECT_EQ(snap.slotStates[1].pluginState, QByteArray("2"));

    chain.setCrossfade(1.0f);
    chain.setWetDry(1.0f);
    settleMix(chain);
    Block in(64), out(64);
    chain.render(out.l.data(), out.r.data(), 64, 0);
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR(out.l[i], 0.125f * in.l[i], 1e-6f);
}
