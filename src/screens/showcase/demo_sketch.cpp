/*
 * Computes waveform layers from sine formulas, so the stroke amplitudes are the same on each call
 * and no audio is read. Both builders walk a table of layer spans, get a dated layer from layerOf
 * and fill it with strokes; makeDemoRecording wraps its layers in a recording, while thumbLayers
 * returns them bare.
 */
#include "screens/showcase/demo_sketch.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

constexpr double kDemoRate = 44100.0;
constexpr int kDemoStrokes = 240;

WaveformLayer layerOf(std::int64_t start, std::int64_t length, double rate, Date now)
{
    WaveformLayer layer;
    layer.startSample = start;
    layer.lengthSamples = length;
    layer.sampleRate = rate;
    layer.createdAt = now;
    return layer;
}

} // namespace

float demoStrokeAmplitude(int i, double step, double phase)
{
    // The second factor below stays between 0.10 and 1.00, so it cannot turn the product negative.
    // Stroke 0 with phase 0 gives sin 0 = 0 and is raised to 0.05.
    const double x = i * step;
    const double a = std::abs(std::sin(x + phase)) * (0.45 * std::cos(0.3 * x + phase) + 0.55);
    return float(a >= 1.0 ? 1.0 : std::max(a, 0.05));
}

SorvRecording makeDemoRecording(const QUuid& id, Date now)
{
    SorvRecording r;
    r.id = id;
    r.name = QStringLiteral("Demo · Sorv");
    r.createdAt = now;
    r.sampleRate = kDemoRate;
    r.lengthSamples = 264600;
    r.channels = 2;
    r.space = SorvSpace::dry;
    r.vibe = SorvVibe::calm;
    // Each span has to end within lengthSamples: 88200 + 132300 = 220500 covers 2 s to 5 s, and
    // 176400 + 88200 = 264600 ends with the sketch.
    const struct {
        std::int64_t start, length;
        double step, phase;
    } layers[] = {{0, 264600, 0.13, 0.0}, {88200, 132300, 0.22, 1.7}, {176400, 88200, 0.3, 3.1}};
    for (const auto& l : layers) {
        WaveformLayer layer = layerOf(l.start, l.length, kDemoRate, now);
        std::vector<WaveformStroke> strokes;
        strokes.reserve(kDemoStrokes);
        for (int i = 0; i < kDemoStrokes; ++i)
            strokes.push_back({demoStrokeAmplitude(i, l.step, l.phase)});
        layer.strokes = std::move(strokes);
        r.layerSnapshots.push_back(std::move(layer));
    }
    return r;
}

std::vector<WaveformLayer> thumbLayers(Date now)
{
    const struct {
        std::int64_t start, length;
        int strokes;
        double phase;
    } table[] = {{0, 288000, 120, 0.4}, {48000, 144000, 90, 1.9}, {144000, 144000, 90, 3.3}};
    std::vector<WaveformLayer> layers;
    for (const auto& l : table) {
        WaveformLayer layer = layerOf(l.start, l.length, 48000.0, now);
        std::vector<WaveformStroke> strokes;
        for (int k = 0; k < l.strokes; ++k) {
            // Dividing by strokes - 1 runs t from 0 to 1 with both ends included; a table row
            // needs at least two strokes, or this is zero divided by zero.
            const double t = double(k) / (l.strokes - 1);
            const double a =
                std::abs(std::sin(9 * t + l.phase)) * (0.35 + 0.65 * std::abs(std::sin(2.2 * t + l.phase)));
            strokes.push_back({float(std::min(1.0, a))});
        }
        layer.strokes = std::move(strokes);
        layers.push_back(std::move(layer));
    }
    return layers;
}

} // namespace sorv
