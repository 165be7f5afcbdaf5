/*
 * Carries a legacy layer between memory and JSON and hashes it. The stored filename passes through
 * toJson, fromJson and hashValue as it stands; filePath alone checks it, at the moment a path is
 * wanted.
 */
#include "store/model/sorv_layer.h"

#include "platform/files/safe_name.h"
#include "store/model/model_hash.h"

namespace sorv {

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
    // Key names here must match those in toJson, or a layer written by one could not be read by
    // the other.
    l.id = decodeField(json, "id", decodeUuid);
    l.filename = decodeField(json, "filename", decodeQString);
    l.startSample = decodeField(json, "startSample", decodeInt64);
    l.durationSamples = decodeField(json, "durationSamples", decodeInt64);
    l.sampleRate = decodeField(json, "sampleRate", decodeDouble);
    l.name = decodeField(json, "name", decodeQString);
    l.createdAt = decodeField(json, "createdAt", decodeDate);
    return l;
}

std::size_t SorvLayer::hashValue() const
{
    // operator== is defaulted and picks up a new field by itself; this list doesn't, so such a
    // field must be added by hand to count in the hash.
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
