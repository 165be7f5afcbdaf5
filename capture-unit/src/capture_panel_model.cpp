/*
 * Keeps a copy of the recorder's state for the capture panel and turns it into button looks, meter
 * segments, time text and seek positions. poll() refreshes the copy, and the other methods compute
 * from it, so what they return is as recent as the last poll. The model changes the recorder only
 * through seekFromDrag(); toggleArm() flips the local copy and leaves passing on the new value to
 * its caller.
 */
#include "capture_panel_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sorv::capture {

void CapturePanelModel::poll(const CaptureRecorder& recorder, double now)
{
    armed = recorder.isArmed();
    takes = recorder.takeSnapshots();
    const bool clearPending = recorder.pendingClear();
    // A clear that is still pending already shows as an empty tape, which also disables the send
    // and clear buttons, since both need a length.
    headFrames = clearPending ? 0 : recorder.headFrames();
    lengthFrames = clearPending ? 0 : recorder.lengthFrames();
    peak = recorder.peakLevel();
    sending = recorder.isSending();
    clearing = recorder.isClearing();
    sendFailed = recorder.sendFailed();
    sampleRate = recorder.sampleRate();
    // A changed counter is what marks a finished send. Another one during the flash restarts its
    // time; `now` must come from the same clock on every poll, in seconds.
    if (const int64_t counter = recorder.sendCounter(); counter != sendCount) {
        sendCount = counter;
        sentFlash = true;
        sentFlashEnds = now + kSentFlashSeconds;
    } else if (sentFlash && now >= sentFlashEnds) {
        sentFlash = false;
    }
}

float CapturePanelModel::toggleArm()
{
    const float record = armed ? 0.0f : 1.0f;
    // Flipped at once so the panel responds before the recorder does; the next poll() overwrites
    // it with the recorder's own state.
    armed = !armed;
    return record;
}

int64_t CapturePanelModel::seekFrameForDrag(double x, double width) const
{
    // A width below 1 is not divided by; x is then clamped as the fraction itself. NaN has to be
    // replaced before the clamp, which would let it through to the integer conversion.
    double fraction = width < 1.0 ? x : x / width;
    if (std::isnan(fraction))
        fraction = 0.0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    return std::max<int64_t>(int64_t(fraction * double(timelineFrames())), 0);
}

int64_t CapturePanelModel::seekFromDrag(CaptureRecorder& recorder, double x, double width) const
{
    const int64_t frame = seekFrameForDrag(x, width);
    recorder.seek(frame);
    return frame;
}

int64_t CapturePanelModel::timelineFrames() const
{
    const double rate = std::max(sampleRate, 1.0);
    // While armed, the timeline stays one second ahead of the head. At 48000 Hz with the head at
    // 20 s and 18 s recorded it spans 21 s, or 1008000 frames; a short tape still gets 15 s.
    const int64_t aheadOfHead = armed ? headFrames + int64_t(rate) : 0;
    return std::max({lengthFrames, aheadOfHead, int64_t(rate * 15.0)});
}

std::string CapturePanelModel::timeText() const
{
    // The floor of 1 avoids dividing by a zero rate. Seconds are cut, not rounded, and minutes run
    // past 59: 125.9 s reads 02:05 and an hour 60:00.
    const double rate = std::max(sampleRate, 1.0);
    const auto head = int64_t(double(headFrames) / rate);
    const auto length = int64_t(double(lengthFrames) / rate);
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld / %02lld:%02lld", (long long)(head / 60), (long long)(head % 60),
                  (long long)(length / 60), (long long)(length % 60));
    return text;
}

Rgba CapturePanelModel::takeColour(int64_t index)
{
    if (index == 0)
        return PanelColour::teal;
    // Overdubs cycle through five colours, so index 6 looks like index 1. Adding 5 keeps the slot
    // in range for a negative index too: -1 gives slot 3.
    const int64_t slot = ((index - 1) % 5 + 5) % 5;
    return PanelColour::overdubPalette[size_t(slot)];
}

std::array<CapturePanelModel::MeterSegment, 12> CapturePanelModel::meter() const
{
    std::array<MeterSegment, 12> segments{};
    const float level = std::isnan(peak) ? 0.0f : std::min(peak, 1.0f);
    // Truncated, so a segment lights only once its full twelfth is reached: 0.5 lights 6, and the
    // first danger segment needs 11/12, about 0.92.
    const int lit = int(level * 12.0f);
    for (int i = 0; i < 12; ++i) {
        segments[size_t(i)].lit = lit > i;
        segments[size_t(i)].colour =
            lit > i ? (i < 10 ? PanelColour::teal : PanelColour::danger) : PanelColour::muted.withAlpha(0.18);
    }
    return segments;
}

CapturePanelModel::ArmLook CapturePanelModel::armButton() const
{
    ArmLook look;
    look.button.text = armed ? "REC" : "ARM";
    look.button.textColour = armed ? PanelColour::danger : PanelColour::white;
    look.button.border = armed ? PanelColour::danger : PanelColour::muted;
    look.button.enabled = !sending && !clearing;
    look.square = armed ? PanelColour::danger : PanelColour::muted.withAlpha(0.5);
    return look;
}

CapturePanelModel::ButtonLook CapturePanelModel::sendButton() const
{
    ButtonLook look;
    look.text = sending ? "…" : (sentFlash ? "✓ SENT" : "SEND");
    look.textColour = sendFailed ? PanelColour::danger : (sentFlash ? PanelColour::teal : PanelColour::white);
    look.border = sendFailed ? PanelColour::danger : PanelColour::teal;
    // Sending disables the button but leaves it at full opacity; only an armed or empty tape dims
    // it.
    look.enabled = !armed && !sending && lengthFrames != 0;
    look.opacity = (armed || lengthFrames == 0) ? 0.4 : 1.0;
    return look;
}

CapturePanelModel::ButtonLook CapturePanelModel::clearButton() const
{
    ButtonLook look;
    look.text = "CLR";
    look.textColour = PanelColour::muted;
    look.border = PanelColour::muted;
    look.enabled = !armed && !clearing && lengthFrames != 0;
    look.opacity = (armed || lengthFrames == 0) ? 0.4 : 1.0;
    return look;
}

} // namespace sorv::capture
