/*
 * Converts one layer entry of a sketch's description to and from JSON, resolves its audio file
 * against the sketch's folder, and hashes it. Reading is strict: each key is required, so one
 * missing or mistyped value fails the description that holds the layer. The keys in toJson and
 * fromJson must stay the same, or saved layers can't be read back.
 */
#include "store/sorv_layer.h"

#include "platform/files/safe_name.h"
#include "store/model_hash.h"

namespace sorv {

// The filename is plain text read from disk, so it goes through childPath instead of being joined
// to the folder here; callers must handle an absent result.
std::optional<QString> SorvLayer::filePath(const QString& sketchFolder) const
{
    return childPath(sketchFolder, filename);
}

Json SorvLayer::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonUuid(id);
    json["filename"] = jsonString(filename);
    json["startSample"] = startSample;
    json["durationSamples"] = durationSamples;
    json["sampleRate"] = jsonDouble(sampleRate);
    json["name"] = jsonString(name);
    json["createdAt"] = jsonDate(createdAt);
    return json;
}

SorvLayer SorvLayer::fromJson(const Json& json)
{
    expectObject(json, "layers element");
    SorvLayer l;
    l.id = decodeUuid(requiredField(json, "id"), "id");
    l.filename = decodeQString(requiredField(json, "filename"), "filename");
    l.startSample = decodeInt64(requiredField(json, "startSample"), "startSample");
    l.durationSamples = decodeInt64(requiredField(json, "durationSamples"), "durationSamples");
    l.sampleRate = decodeDouble(requiredField(json, "sampleRate"), "sampleRate");
    l.name = decodeQString(requiredField(json, "name"), "name");
    l.createdAt = decodeDate(requiredField(json, "createdAt"), "createdAt");
    return l;
}

// Mixes in the same seven fields that toJson writes, the date by its seconds.
std::size_t SorvLayer::hashValue() const
{
    std::size_t seed = 0;
    modelhash::add(seed, id);
    modelhash::add(seed, filename);
    modelhash::add(seed, startSample);
    modelhash::add(seed, durationSamples);
    modelhash::add(seed, sampleRate);
    modelhash::add(seed, name);
    modelhash::add(seed, createdAt.seconds);
    return seed;
}

} // namespace sorv
