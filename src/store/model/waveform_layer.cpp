/*
 * Turns a layer into JSON, reads it back and hashes it, field by field. Writing and reading share
 * one list of known keys, which sets apart the keys this code doesn't read, so that a layer read
 * and written again keeps them.
 */
#include "store/model/waveform_layer.h"

#include "store/model/model_hash.h"

#include <array>
#include <string_view>

namespace sorv {

namespace {

// Must name each key that toJson writes and fromJson reads: one left out would count as unknown
// and be kept in otherFields as well as in its own field.
constexpr std::array<std::string_view, 10> kLayerKeys = {"startSample", "lengthSamples", "sampleRate",    "strokes",
                                                         "createdAt",   "explicitY",     "explicitColor", "spectral",
                                                         "peak",        "pending"};

} // namespace

Json WaveformLayer::toJson() const
{
    Json json = Json::object();
    json["startSample"] = startSample;
    json["lengthSamples"] = lengthSamples;
    json["sampleRate"] = jsonDouble(sampleRate);
    json["strokes"] = encodeArray(strokes, &WaveformStroke::toJson);
    json["createdAt"] = jsonDate(createdAt);
    // An unset optional writes no key, so it comes back unset: equality tells an unset `pending`
    // from a false one, and an unset height from 0.
    encodeIfPresent(json, "explicitY", explicitY, jsonDouble);
    encodeIfPresent(json, "explicitColor", explicitColor, &WaveformColor::toJson);
    encodeIfPresent(json, "spectral", spectral, jsonFloatArray);
    encodeIfPresent(json, "peak", peak, jsonFloat);
    encodeIfPresent(json, "pending", pending, [](bool on) { return Json(on); });
    copyUnknownFields(otherFields, json, kLayerKeys);
    return json;
}

WaveformLayer WaveformLayer::fromJson(const Json& json)
{
    expectObject(json, "layerSnapshots element");
    WaveformLayer l;
    l.startSample = decodeField(json, "startSample", decodeInt64);
    l.lengthSamples = decodeField(json, "lengthSamples", decodeInt64);
    l.sampleRate = decodeField(json, "sampleRate", decodeDouble);
    l.strokes = decodeArray(requiredField(json, "strokes"), "strokes", &WaveformStroke::fromJson);
    l.createdAt = decodeField(json, "createdAt", decodeDate);
    decodeIfPresent(json, "explicitY", l.explicitY, decodeDouble);
    decodeIfPresent(json, "explicitColor", l.explicitColor, &WaveformColor::fromJson);
    decodeIfPresent(json, "spectral", l.spectral, decodeFloatArray);
    decodeIfPresent(json, "peak", l.peak, decodeFloat);
    decodeIfPresent(json, "pending", l.pending, decodeBool);
    // Same list as in toJson, so what is set aside here is what goes back there.
    copyUnknownFields(json, l.otherFields, kLayerKeys);
    return l;
}

std::size_t WaveformLayer::hashValue() const
{
    std::size_t seed = 0;
    modelhash::add(seed, startSample);
    modelhash::add(seed, lengthSamples);
    modelhash::add(seed, sampleRate);
    modelhash::add(seed, strokes.values());
    modelhash::add(seed, createdAt.seconds);
    modelhash::add(seed, explicitY);
    modelhash::add(seed, explicitColor);
    modelhash::add(seed, spectral);
    modelhash::add(seed, peak);
    modelhash::add(seed, pending);
    // Equality compares the unread keys too, so they belong in the hash. Their value is already a
    // hash, hence combine instead of add.
    modelhash::combine(seed, std::hash<Json>{}(otherFields));
    return seed;
}

} // namespace sorv
