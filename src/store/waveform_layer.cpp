/*
 * Converts a waveform layer to and from JSON and hashes it. Reading decodes the known fields and
 * keeps any other key in otherFields; writing puts those keys back, so a load followed by a save
 * does not lose fields this code does not know. One key list divides known from unknown in both
 * directions, so a new field belongs in that list, in both conversions and in the hash.
 */
#include "store/waveform_layer.h"

#include "store/model_hash.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace sorv {

namespace {

// A key handled below but missing here would also land in otherFields when read, and that older
// copy would overwrite the member's value on the next write.
constexpr std::array<std::string_view, 10> kLayerKeys = {"startSample", "lengthSamples", "sampleRate",    "strokes",
                                                         "createdAt",   "explicitY",     "explicitColor", "spectral",
                                                         "peak",        "pending"};

bool knowsLayerKey(std::string_view key)
{
    return std::find(kLayerKeys.begin(), kLayerKeys.end(), key) != kLayerKeys.end();
}

} // namespace

Json WaveformLayer::toJson() const
{
    Json json = Json::object();
    json["startSample"] = startSample;
    json["lengthSamples"] = lengthSamples;
    json["sampleRate"] = jsonDouble(sampleRate);
    Json strokeArray = Json::array();
    for (const WaveformStroke& s : strokes)
        strokeArray.push_back(s.toJson());
    json["strokes"] = std::move(strokeArray);
    json["createdAt"] = jsonDate(createdAt);
    // An unset optional leaves its key out, so "not given" stays distinct from a given value such
    // as a peak of 0 or a pending of false.
    if (explicitY)
        json["explicitY"] = jsonDouble(*explicitY);
    if (explicitColor)
        json["explicitColor"] = explicitColor->toJson();
    if (spectral)
        json["spectral"] = jsonFloatArray(*spectral);
    if (peak)
        json["peak"] = jsonFloat(*peak);
    if (pending)
        json["pending"] = *pending;
    // Runs last and skips known keys, so an extra field cannot replace one written above. The
    // check lets a layer without extra fields hold a non-object value here.
    if (otherFields.is_object())
        for (auto it = otherFields.begin(); it != otherFields.end(); ++it)
            if (!knowsLayerKey(it.key()))
                json[it.key()] = it.value();
    return json;
}

WaveformLayer WaveformLayer::fromJson(const Json& json)
{
    expectObject(json, "layerSnapshots element");
    WaveformLayer l;
    l.startSample = decodeInt64(requiredField(json, "startSample"), "startSample");
    l.lengthSamples = decodeInt64(requiredField(json, "lengthSamples"), "lengthSamples");
    l.sampleRate = decodeDouble(requiredField(json, "sampleRate"), "sampleRate");
    l.strokes = decodeArray(requiredField(json, "strokes"), "strokes", &WaveformStroke::fromJson);
    l.createdAt = decodeDate(requiredField(json, "createdAt"), "createdAt");
    decodeIfPresent(json, "explicitY", l.explicitY, decodeDouble);
    decodeIfPresent(json, "explicitColor", l.explicitColor,
                    [](const Json& v, const char*) { return WaveformColor::fromJson(v); });
    decodeIfPresent(json, "spectral", l.spectral, decodeFloatArray);
    decodeIfPresent(json, "peak", l.peak, decodeFloat);
    decodeIfPresent(json, "pending", l.pending, decodeBool);
    // Unknown values are kept undecoded: a key "x" holding 3 is stored here as it is and written
    // back by toJson.
    for (auto it = json.begin(); it != json.end(); ++it)
        if (!knowsLayerKey(it.key()))
            l.otherFields[it.key()] = it.value();
    return l;
}

std::size_t WaveformLayer::hashValue() const
{
    std::size_t seed = 0;
    modelhash::add(seed, startSample);
    modelhash::add(seed, lengthSamples);
    modelhash::add(seed, sampleRate);
    // The strokes themselves are hashed, so the cost grows with the length of the take.
    modelhash::add(seed, strokes.values());
    modelhash::add(seed, createdAt.seconds);
    modelhash::add(seed, explicitY);
    modelhash::add(seed, explicitColor);
    modelhash::add(seed, spectral);
    modelhash::add(seed, peak);
    modelhash::add(seed, pending);
    modelhash::combine(seed, std::hash<Json>{}(otherFields));
    return seed;
}

} // namespace sorv
