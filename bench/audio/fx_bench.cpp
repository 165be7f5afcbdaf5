// The input effect chain's own cost per 256-frame block: four loaded slots whose units do no
// work (so only the chain's copies, slot dispatch and mix are measured), an empty chain, and, for
// scale, four real LV2 amplifiers. Prints "name: value ns" lines (CPU time per block).

#include "audio/input_fx_chain.h"

#include "support/line_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <vector>

using namespace sorv;

namespace {

// Leaves its output as the chain prepared it: the slot passes its input on at no cost of its own.
class PassThroughUnit final : public EffectUnit {
public:
    int render(const float*, const float*, float*, float*, std::uint32_t, std::uint64_t) noexcept override { return 0; }
    std::vector<EffectParam> params() const override { return {}; }
    std::optional<float> param(std::uint32_t) const override { return std::nullopt; }
    void setParam(std::uint32_t, float) override {}
    bool hasFullState() const override { return false; }
    std::optional<QByteArray> fullState() override { return std::nullopt; }
    bool setFullState(const QByteArray&) override { return false; }
};

class PassThroughHost final : public EffectHost {
public:
    std::vector<EffectInfo> installedEffects() override
    {
        return {EffectInfo{EffectDescription{"pass", 0}, QStringLiteral("Pass"), QString(), QString()}};
    }
    EffectLoadResult instantiate(const EffectDescription&, double, std::uint32_t) override
    {
        return {std::make_unique<PassThroughUnit>(), EffectLoadFailure::none, 0, {}};
    }
};

void runBlocks(benchmark::State& state, InputFXChain& chain)
{
    std::vector<float> l(256), r(256);
    for (int i = 0; i < 256; ++i) {
        l[i] = 0.25f * float(i % 17) / 17.0f;
        r[i] = -l[i];
    }
    std::uint64_t t = 0;
    for (auto _ : state) {
        chain.render(l.data(), r.data(), 256, t);
        t += 256;
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
}

void loadAll(InputFXChain& chain, const InputFXChain::ComponentInfo& c)
{
    for (int slot = 0; slot < 4; ++slot)
        chain.load(c, slot, 48000.0, {});
}

void fourPassThroughSlots(benchmark::State& state)
{
    PassThroughHost host;
    InputFXChain chain(4096, &host);
    loadAll(chain, chain.availableEffects().front());
    chain.setCrossfade(0.3f);
    chain.setWetDry(0.8f);
    runBlocks(state, chain);
}

void emptyChain(benchmark::State& state)
{
    PassThroughHost host;
    InputFXChain chain(4096, &host);
    runBlocks(state, chain);
}

void fourLV2Amplifiers(benchmark::State& state)
{
    InputFXChain chain(4096);
    for (const auto& c : chain.availableEffects())
        if (c.id == QLatin1String("http://lv2plug.in/plugins/eg-amp"))
            loadAll(chain, c);
    if (!chain.isSlotLoaded(3)) {
        state.SkipWithError("eg-amp is not installed");
        return;
    }
    runBlocks(state, chain);
}

} // namespace

BENCHMARK(fourPassThroughSlots)->Name("fx_chain_block256_four_passthrough_slots");
BENCHMARK(emptyChain)->Name("fx_chain_block256_empty");
BENCHMARK(fourLV2Amplifiers)->Name("fx_chain_block256_four_lv2_eg_amp");

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    sorv::bench::LineReporter reporter(sorv::bench::LineReporter::Clock::cpu, sorv::bench::LineReporter::Unit::ns, 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("fx_chain_block256_goal: 5000 ns\n");
    return 0;
}
