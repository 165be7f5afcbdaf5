#pragma once

// The offline harness: an engine on a fake device whose blocks the test renders one by one.

#include "audio/sorv_audio_engine.h"
#include "event_wait.h"
#include "fake_audio_device.h"
#include "store/model/sorv_tape.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace sorv::test {

struct EngineHarness {
    std::shared_ptr<FakeAudioDevice::Shared> shared = std::make_shared<FakeAudioDevice::Shared>();
    FakeAudioDevice* device = nullptr;
    std::unique_ptr<SorvAudioEngine> engine;
    std::vector<float> outL, outR; // output of the last run()

    explicit EngineHarness(double deviceRate = 48000, unsigned inputChannels = 2)
    {
        shared->sampleRate = deviceRate;
        shared->inputChannels = inputChannels;
        auto fake = std::make_unique<FakeAudioDevice>(shared);
        device = fake.get();
        engine = std::make_unique<SorvAudioEngine>(nullptr, std::move(fake));
        engine->start();
        waitUntil([this] { return engine->engineRunning(); }, 10000);
    }

    using Input = std::function<float(std::int64_t frame, int channel)>;

    // Renders `blocks` blocks of `n` frames; the input is input(frame, channel) with frames counted
    // from the first block of this run. The main thread then takes the results, unless `drain`
    // is false (a main thread busy elsewhere).
    void run(int blocks, unsigned n, const Input& input = {}, bool drain = true)
    {
        std::vector<float> inL(n), inR(n), bl(n), br(n);
        outL.clear();
        outR.clear();
        for (int b = 0; b < blocks; ++b) {
            for (unsigned i = 0; i < n; ++i) {
                const std::int64_t f = std::int64_t(b) * n + i;
                inL[i] = input ? input(f, 0) : 0.0f;
                inR[i] = input ? input(f, 1) : 0.0f;
            }
            device->render(inL.data(), shared->inputChannels >= 2 ? inR.data() : nullptr, bl.data(), br.data(), n);
            outL.insert(outL.end(), bl.begin(), bl.end());
            outR.insert(outR.end(), br.begin(), br.end());
        }
        if (drain)
            engine->drainRenderHandOff();
    }

    static std::shared_ptr<SorvTape> tape(double rate, double seconds, float fill = 0.0f, std::int64_t written = 0)
    {
        auto t = std::make_shared<SorvTape>(rate, seconds);
        for (std::int64_t f = 0; f < written; ++f)
            t->buffer()[2 * f] = t->buffer()[2 * f + 1] = fill;
        t->setWriteEnd(written);
        return t;
    }

    // Hands the tape over without waiting for the loudness scan (gain stays 1 until it lands).
    void install(const std::shared_ptr<SorvTape>& t) { engine->transport().loadTape(t); }
};

inline float sine(std::int64_t frame, double hz, double rate, float amplitude = 0.5f)
{
    return amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * double(frame) / rate));
}

// Pearson correlation of two equally long series.
inline double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= double(a.size());
    mb /= double(b.size());
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

// Correlation of `x` with the best-fitting sine of frequency `hz` (any phase).
inline double sineCorrelation(const std::vector<double>& x, double hz, double rate)
{
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double s = std::sin(2 * std::numbers::pi * hz * double(i) / rate);
        const double c = std::cos(2 * std::numbers::pi * hz * double(i) / rate);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    std::vector<double> fit(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        fit[i] = a * std::sin(2 * std::numbers::pi * hz * double(i) / rate) +
            b * std::cos(2 * std::numbers::pi * hz * double(i) / rate);
    return correlation(x, fit);
}

// Share of consecutive windows of `window` frames whose own best-fit sine correlation exceeds
// `threshold`. A live server on a loaded machine may skip a cycle now and then, which breaks one
// window's phase but not the signal.
inline double shareOfSineWindows(const std::vector<double>& x, double hz, double rate, std::size_t window,
                                 double threshold)
{
    std::size_t good = 0, total = 0;
    for (std::size_t start = 0; start + window <= x.size(); start += window, ++total) {
        const std::vector<double> part(x.begin() + std::ptrdiff_t(start), x.begin() + std::ptrdiff_t(start + window));
        if (sineCorrelation(part, hz, rate) > threshold)
            ++good;
    }
    return total ? double(good) / double(total) : 0.0;
}

} // namespace sorv::test
