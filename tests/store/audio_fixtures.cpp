#include "store/audio_fixtures.h"

#include <QFile>
#include <QProcess>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorv::test {

bool writeSound(const QString& path, int format, int channels, int rate, long long frames,
                const std::function<float(long long, int)>& sample)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> block;
    bool ok = true;
    for (long long start = 0; start < frames && ok; start += 4096) {
        const long long n = std::min<long long>(4096, frames - start);
        block.assign(static_cast<std::size_t>(n * channels), 0.0f);
        for (long long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[static_cast<std::size_t>(i * channels + c)] = sample(start + i, c);
        ok = sf_writef_float(file, block.data(), n) == n;
    }
    return sf_close(file) == 0 && ok;
}

bool writeToneWav(const QString& path, double seconds)
{
    return writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, (long long)(seconds * 48000),
                      [](long long i, int) { return float(0.3 * std::sin(i * 0.05)); });
}

bool writeCaptureFile(const QString& folder, const QString& name, double seconds, int rate)
{
    const QString part = folder + "/." + name + ".partial";
    if (!writeSound(part, SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, rate, (long long)(seconds * rate),
                    [rate](long long f, int) {
                        return 0.5f * float(std::sin(2.0 * std::numbers::pi * 440.0 * double(f) / rate));
                    }))
        return false;
    return QFile::rename(part, folder + "/" + name);
}

bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(120'000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

double rms(const std::vector<float>& samples)
{
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (const float x : samples)
        sum += static_cast<double>(x) * x;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

float peak(const std::vector<float>& samples)
{
    float p = 0.0f;
    for (const float x : samples)
        p = std::max(p, std::fabs(x));
    return p;
}

double correlation(const std::vector<float>& a, const std::vector<float>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    if (n < 2)
        return 0.0;
    double ma = 0.0, mb = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= static_cast<double>(n);
    mb /= static_cast<double>(n);
    double sab = 0.0, saa = 0.0, sbb = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0.0 && sbb > 0.0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

std::vector<float> sine(double frequency, double amplitude, double rate, long long count)
{
    std::vector<float> out(static_cast<std::size_t>(std::max(count, 0LL)));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(amplitude *
                                    std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    return out;
}

double energyShareAt(const std::vector<float>& samples, double frequency, double rate)
{
    if (samples.empty())
        return 0.0;
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0, total = 0.0;
    for (const float x : samples) {
        const double s = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
        total += static_cast<double>(x) * x;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // A pure sine of N samples gives power ≈ (A·N/2)² and total ≈ A²·N/2.
    return total > 0.0 ? power / (total * static_cast<double>(samples.size()) / 2.0) : 0.0;
}

double medianWindowShareAt(const std::vector<float>& samples, double frequency, double rate, std::size_t window)
{
    std::vector<double> shares;
    for (std::size_t at = 0; window > 0 && at + window <= samples.size(); at += window)
        shares.push_back(energyShareAt(
            {samples.begin() + std::ptrdiff_t(at), samples.begin() + std::ptrdiff_t(at + window)}, frequency, rate));
    if (shares.empty())
        return 0.0;
    std::nth_element(shares.begin(), shares.begin() + std::ptrdiff_t(shares.size() / 2), shares.end());
    return shares[shares.size() / 2];
}

} // namespace sorv::test
