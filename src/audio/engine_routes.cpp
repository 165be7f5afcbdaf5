/*
 * Turns device reports into the ids, names and buffer sizes shown to the user, with a dash, none
 * or 1 standing in where the route has nothing to give.
 */
#include "audio/engine_routes.h"

#include <cmath>
#include <limits>

namespace sorv::EngineRoutes {

namespace {

QString nameOrNone(const std::string& name)
{
    return name.empty() ? kNone : QString::fromStdString(name);
}

} // namespace

std::vector<InputOption> inputOptions(const std::vector<AudioInputInfo>& inputs)
{
    std::vector<InputOption> options;
    options.reserve(inputs.size());
    for (const AudioInputInfo& input : inputs)
        options.push_back({QString::fromStdString(input.uid), QString::fromStdString(input.name),
                           QString::fromStdString(input.kind)});
    return options;
}

std::optional<QString> missingInput(const std::optional<QString>& picked, const std::vector<InputOption>& listed)
{
    if (!picked || picked->isEmpty())
        return std::nullopt;
    for (const InputOption& input : listed)
        if (input.id == *picked)
            return std::nullopt;
    // Cuts at the first colon only, so "jack:synth:out" gives "synth:out"; an id without a colon
    // is returned whole.
    const qsizetype colon = picked->indexOf(QLatin1Char(':'));
    return colon < 0 ? *picked : picked->mid(colon + 1);
}

std::optional<QString> currentInputID(const AudioStreamInfo& route)
{
    if (route.inputChannels == 0 || route.inputUID.empty())
        return std::nullopt;
    return QString::fromStdString(route.inputUID);
}

QString currentInputName(const AudioStreamInfo& route)
{
    return route.inputChannels == 0 ? kNone : nameOrNone(route.inputName);
}

QString currentOutputName(const AudioStreamInfo& route)
{
    return route.outputChannels == 0 ? kNone : nameOrNone(route.outputName);
}

int grantedBufferFrames(double bufferSeconds, double sampleRate)
{
    // For example, 0.01 s at 48000 Hz gives 480 frames.
    const double frames = std::round(bufferSeconds * sampleRate); // std::round: halves away from zero
    // The range is checked while the value is still a double, since converting NaN or an oversized
    // number to int is undefined.
    if (!std::isfinite(frames) || frames < 1.0)
        return 1;
    return frames >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(frames);
}

int grantedBufferFrames(const AudioStreamInfo& route)
{
    // Written as a negation so that a NaN rate is caught too.
    if (!(route.sampleRate > 0.0))
        return 1;
    // Dividing and multiplying by the same rate leaves at most a tiny error, which the rounding
    // removes; zero frames come out as 1.
    return grantedBufferFrames(double(route.bufferFrames) / route.sampleRate, route.sampleRate);
}

} // namespace sorv::EngineRoutes
