// The panel's model: texts, colours, enabled states, timeline and polling, without a display.
#include "capture_panel_model.h"
#include "capture_panel_view.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace sorv::capture {
namespace {

using Model = CapturePanelModel;

// Seconds are cut, not rounded: 44099 frames at 44100 Hz is just short of a second and still reads
// 00:00. Minutes have no hour field, so 6000 s reads 100:00. With a rate of 0 the text neither
// divides by zero nor goes blank: frames count as seconds, so 5 reads 00:05.
TEST(CapturePanelModel, TimeText)
{
    struct Case {
        int64_t head, length;
        double rate;
        const char* text;
    };
    for (const Case& c :
         {Case{0, 0, 44100, "00:00 / 00:00"}, Case{44099, 44100, 44100, "00:00 / 00:01"},
          Case{48000 * 61, 48000 * 125, 48000, "01:01 / 02:05"},
          Case{48000LL * 6000, 48000LL * 6001, 48000, "100:00 / 100:01"}, Case{5, 7, 0, "00:05 / 00:07"}}) {
        Model model;
        model.headFrames = c.head;
        model.lengthFrames = c.length;
        model.sampleRate = c.rate;
        EXPECT_EQ(model.timeText(), c.text);
    }
}

// The lit count is the peak times 12, cut down: 0.08 gives 0.96 and lights nothing, 0.84 gives
// 10.08 and lights 10. A peak over full scale stops at 12, and NaN lights none.
TEST(CapturePanelModel, MeterSegments)
{
    struct Case {
        float peak;
        int lit;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{0.08f, 0}, Case{0.5f, 6}, Case{0.84f, 10}, Case{0.92f, 11},
                          Case{1.0f, 12}, Case{3.0f, 12}, Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        Model model;
        model.peak = c.peak;
        const auto segments = model.meter();
        for (int i = 0; i < 12; ++i) {
            const bool lit = i < c.lit;
            EXPECT_EQ(segments[size_t(i)].lit, lit) << c.peak << " segment " << i;
            // Colour goes by position, not by peak: segments 10 and 11 are the danger ones when
            // lit, and an unlit segment has the same faint muted colour anywhere on the meter.
            const Rgba expected =
                !lit ? PanelColour::muted.withAlpha(0.18) : (i < 10 ? PanelColour::teal : PanelColour::danger);
            EXPECT_EQ(segments[size_t(i)].colour, expected) << c.peak << " segment " << i;
        }
    }
}

// Take 0 has teal to itself, so the palette index is shifted by one: take 1 uses entry 0, take 5
// entry 4, and take 6 starts over at entry 0. Running to 11 covers two wraps.
TEST(CapturePanelModel, TakeColours)
{
    EXPECT_EQ(Model::takeColour(0), PanelColour::teal);
    for (int take = 1; take <= 11; ++take)
        EXPECT_EQ(Model::takeColour(take), PanelColour::overdubPalette[size_t((take - 1) % 5)]) << take;
    EXPECT_EQ(Model::takeColour(6), PanelColour::overdubPalette[0]);
}

TEST(CapturePanelModel, ButtonStates)
{
    struct Case {
        const char* name;
        bool armed, sending, clearing, failed, flash;
        int64_t length;
        const char* sendText;
        Rgba sendColour;
        bool sendEnabled;
        double sendOpacity;
        bool clearEnabled;
        bool armEnabled;
    };
    const Rgba white = PanelColour::white, teal = PanelColour::teal, danger = PanelColour::danger;
    // Sending needs a non-empty, disarmed tape, and a failed send leaves the button enabled so it
    // can be tried again. While a send runs, arming is blocked but clearing is not; while a clear
    // runs, both clearing and arming are blocked and SEND stays enabled.
    const std::vector<Case> cases{
        {"empty", false, false, false, false, false, 0, "SEND", white, false, 0.4, false, true},
        {"recorded", false, false, false, false, false, 10, "SEND", white, true, 1.0, true, true},
        {"armed", true, false, false, false, false, 10, "SEND", white, false, 0.4, false, true},
        {"sending", false, true, false, false, false, 10, "…", white, false, 1.0, true, false},
        {"sent", false, false, false, false, true, 10, "✓ SENT", teal, true, 1.0, true, true},
        {"failed", false, false, false, true, false, 10, "SEND", danger, true, 1.0, true, true},
        {"clearing", false, false, true, false, false, 10, "SEND", white, true, 1.0, false, false},
    };
    for (const Case& c : cases) {
        Model model;
        model.armed = c.armed;
        model.sending = c.sending;
        model.clearing = c.clearing;
        model.sendFailed = c.failed;
        model.sentFlash = c.flash;
        model.lengthFrames = c.length;
        const auto send = model.sendButton();
        EXPECT_EQ(send.text, c.sendText) << c.name;
        EXPECT_EQ(send.textColour, c.sendColour) << c.name;
        EXPECT_EQ(send.border, c.failed ? danger : teal) << c.name;
        EXPECT_EQ(send.enabled, c.sendEnabled) << c.name;
        EXPECT_EQ(send.opacity, c.sendOpacity) << c.name;
        EXPECT_EQ(model.clearButton().enabled, c.clearEnabled) << c.name;
        // Opacity is not tied to the enabled state. Both buttons fade to 0.4 for an empty or armed
        // tape, but in the clearing row the clear button is disabled at full opacity, as SEND is
        // in the sending row.
        EXPECT_EQ(model.clearButton().opacity, c.sendOpacity == 0.4 ? 0.4 : 1.0) << c.name;
        const auto arm = model.armButton();
        EXPECT_EQ(arm.button.enabled, c.armEnabled) << c.name;
        EXPECT_EQ(arm.button.text, c.armed ? "REC" : "ARM") << c.name;
        EXPECT_EQ(arm.square, c.armed ? danger : PanelColour::muted.withAlpha(0.5)) << c.name;
        EXPECT_EQ(model.timeColour(), c.armed ? white : PanelColour::muted) << c.name;
        EXPECT_EQ(model.headColour(), c.armed ? danger : teal) << c.name;
    }
}

TEST(CapturePanelModel, TimelineAndSeeking)
{
    Model model;
    EXPECT_EQ(model.timelineFrames(), 661'500) << "15 s at 44.1 kHz";
    model.sampleRate = 48000;
    model.headFrames = 900'000;
    model.lengthFrames = 800'000;
    // At 48 kHz the 15 s minimum is 720,000 frames, so the longer recording sets the timeline. The
    // head at 900,000 lies beyond it and doesn't count while disarmed.
    EXPECT_EQ(model.timelineFrames(), 800'000);
    model.armed = true;
    // Armed, the head does count: 900,000 + 48,000 frames.
    EXPECT_EQ(model.timelineFrames(), 948'000) << "one second of room ahead of the head";
    struct Case {
        double x, width;
        int64_t frame;
    };
    // The frame is x / width of the 948,000 shown, so 226 of 452 gives 474,000. Positions outside
    // the strip clamp to its ends and NaN goes to 0. A width under one pixel counts as 1, which is
    // why 0.5 of 0.5 lands in the middle and not at the end.
    for (const Case& c : {Case{0, 452, 0}, Case{226, 452, 474'000}, Case{900, 452, 948'000}, Case{-5, 452, 0},
                          Case{0.5, 0.5, 474'000}, Case{std::nan(""), 452, 0}})
        EXPECT_EQ(model.seekFrameForDrag(c.x, c.width), c.frame) << c.x << " / " << c.width;
}

TEST(CapturePanelModel, PollCopiesTheRecorderAndFlashesOnANewSend)
{
    CaptureRecorder recorder;
    recorder.allocateTape(48000, 100'000);
    recorder.requestArm(1.0f);
    std::vector<float> audio(4800, 0.5f);
    const float* buffers[1] = {audio.data()};
    recorder.record(buffers, 1, 4800);
    Model model;
    model.poll(recorder, 10.0);
    EXPECT_TRUE(model.armed);
    EXPECT_EQ(model.headFrames, 4800);
    EXPECT_EQ(model.lengthFrames, 4800);
    EXPECT_FLOAT_EQ(model.peak, 0.5f);
    ASSERT_EQ(model.takes.size(), 1u);
    EXPECT_EQ(model.sampleRate, 48000);
    EXPECT_FALSE(model.sentFlash);

    // toggleArm returns the value for the host's record control and changes only the model; the
    // recorder stays armed, which the next poll brings back.
    EXPECT_EQ(model.toggleArm(), 0.0f) << "disarming sets the record control to 0";
    EXPECT_FALSE(model.armed) << "the button answers before the render thread does";
    model.poll(recorder, 10.08);
    EXPECT_TRUE(model.armed) << "until the next poll shows the recorder's state";
    // Set by hand, since the recorder is still armed and a poll would not give a disarmed model to
    // toggle from.
    model.armed = false;
    EXPECT_EQ(model.toggleArm(), 1.0f) << "arming sets the record control to 1";
    EXPECT_TRUE(model.armed);
    model.poll(recorder, 10.16);

    // A send written by the writer: the flash shows for 1.6 s from the poll that saw it.
    struct ImmediateWriter final : WriterQueue {
        CaptureRecorder* recorder = nullptr;
        std::vector<WriterJob> jobs;
        bool post(const WriterJob& job) noexcept override
        {
            // The job is only kept here. The test runs it later through runJob, which leaves a
            // moment in which the send is pending and the sending state can be seen.
            jobs.push_back(job);
            return true;
        }
    } writer;
    sorv::test::TempDir dir;
    ::setenv("SORV_CAPTURE_GROUP_DIR", dir.str().c_str(), 1);
    recorder.setWriter(&writer);
    recorder.requestArm(0.0f);
    recorder.requestSend();
    model.poll(recorder, 11.0);
    EXPECT_TRUE(model.sending);
    EXPECT_EQ(model.sendButton().text, "…");
    recorder.runJob(writer.jobs.at(0));
    // The flash counts from this poll at 12.0, not from the request at 11.0, so it still shows at
    // 13.5 and is gone at 13.6.
    model.poll(recorder, 12.0);
    EXPECT_TRUE(model.sentFlash);
    EXPECT_EQ(model.sendButton().text, "✓ SENT");
    model.poll(recorder, 13.5);
    EXPECT_TRUE(model.sentFlash);
    model.poll(recorder, 13.6);
    EXPECT_FALSE(model.sentFlash);
    EXPECT_EQ(model.sendButton().text, "SEND");

    recorder.requestClear();
    // Jobs are never removed from the list, so the send is still at 0 and the clear is at 1.
    recorder.runJob(writer.jobs.at(1));
    model.poll(recorder, 14.0);
    EXPECT_EQ(model.headFrames, 0) << "a cleared tape shows empty before the host renders again";
    EXPECT_EQ(model.lengthFrames, 0);
    EXPECT_TRUE(model.takes.empty());
    EXPECT_EQ(model.timeText(), "00:00 / 00:00");
    ::unsetenv("SORV_CAPTURE_GROUP_DIR");
}

TEST(CapturePanelLayout, RowFitsTheDefaultSizeAndHitsTheButtons)
{
    const PanelLayout layout = PanelLayout::forSize(480, 320);
    // 480 less a margin of 14 on either side; the clear button ends at the same right edge, 466.
    EXPECT_EQ(layout.strip.w, 452);
    EXPECT_EQ(layout.strip.h, 190);
    EXPECT_LE(layout.time.x + layout.time.w, layout.meter.x);
    EXPECT_LT(layout.meter.x + layout.meter.w, layout.send.x);
    EXPECT_EQ(layout.clear.x + layout.clear.w, 466);
    EXPECT_EQ(hitTest(layout, layout.arm.x + 5, layout.arm.y + 5), PanelHit::arm);
    EXPECT_EQ(hitTest(layout, layout.send.x + 5, layout.send.y + 5), PanelHit::send);
    EXPECT_EQ(hitTest(layout, layout.clear.x + 5, layout.clear.y + 5), PanelHit::clear);
    EXPECT_EQ(hitTest(layout, layout.strip.x + 100, layout.strip.y + 100), PanelHit::strip);
    // A point in the margin, outside the strip and the buttons.
    EXPECT_EQ(hitTest(layout, 2, 2), PanelHit::none);
}

} // namespace
} // namespace sorv::capture
