// The "meta.json" form of a sketch: lenient reading, exact writing.
#include "store/sorv_recording.h"

namespace sorv {

Json SorvRecording::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonUuid(id);
    json["name"] = jsonString(name);
    json["createdAt"] = jsonDate(createdAt);
    json["sampleRate"] = jsonDouble(sampleRate);
    json["lengthSamples"] = lengthSamples;
    json["channels"] = channels;
    json["space"] = std::string(rawValue(space));
    json["loopStart"] = jsonDouble(loopStart);
    json["loopEnd"] = jsonDouble(loopEnd);
    json["loopActive"] = loopActive;
    // An unset optional is left out, not written as null, so reading the text back leaves it unset
    // again.
    if (pickedColor)
        json["pickedColor"] = pickedColor->toJson();
    json["vibe"] = jsonSorvVibe(vibe);
    if (viewZoom)
        json["viewZoom"] = jsonDouble(*viewZoom);
    if (viewPanY)
        json["viewPanY"] = jsonDouble(*viewPanY);
    if (viewZoomY)
        json["viewZoomY"] = jsonDouble(*viewZoomY);
    if (viewPanX)
        json["viewPanX"] = jsonDouble(*viewPanX);
    // Unlike the optionals above, the lists are written even when empty, as [].
    Json layerArray = Json::array();
    for (const WaveformLayer& l : layerSnapshots)
        layerArray.push_back(l.toJson());
    json["layerSnapshots"] = std::move(layerArray);
    Json snapshots = Json::array();
    for (const std::vector<float>& s : waveformSnapshots)
        snapshots.push_back(jsonFloatArray(s));
    json["waveformSnapshots"] = std::move(snapshots);
    Json legacy = Json::array();
    for (const SorvLayer& l : layers)
        legacy.push_back(l.toJson());
    json["layers"] = std::move(legacy);
    json["waveform"] = jsonFloatArray(waveform);
    return json;
}

// Starts from a default SorvRecording and overwrites what the JSON carries, so an absent key keeps
// the member's default. A key that is present but malformed still throws, and decode turns that
// into a FileError.
SorvRecording SorvRecording::fromJson(const Json& json, const QUuid& missingID, bool* filledIn)
{
    expectObject(json, "meta.json");
    SorvRecording r;
    const Json* id = optionalField(json, "id");
    // An id in the text wins, then a non-null missingID, then a fresh random one. The random one
    // differs at each read, so a caller that needs a stable identity has to pass missingID or save
    // the result.
    r.id = id ? decodeUuid(*id, "id") : !missingID.isNull() ? missingID : QUuid::createUuid();
    decodeIfPresent(json, "name", r.name, decodeQString);
    const Json* createdAt = optionalField(json, "createdAt");
    r.createdAt = createdAt ? decodeDate(*createdAt, "createdAt") : Date::now();
    // Reports only a made-up id or date, not other fields left at their defaults. It is set before
    // the remaining fields are decoded, so it may already be written when a later one throws.
    if (filledIn)
        *filledIn = !id || !createdAt;
    decodeIfPresent(json, "sampleRate", r.sampleRate, decodeDouble);
    decodeIfPresent(json, "lengthSamples", r.lengthSamples, decodeInt64);
    decodeIfPresent(json, "channels", r.channels, decodeInt64);
    // An absent space keeps the default, but an unknown word throws and fails the whole
    // description; a silent fallback would replace that word in the file at the next save.
    decodeIfPresent(json, "space", r.space, [](const Json& v, const char* key) {
        const auto space = sorvSpaceFromRawValue(decodeString(v, key));
        if (!space)
            throw JsonDecodeError("space: not one of dry, tight, deep");
        return *space;
    });
    decodeIfPresent(json, "loopStart", r.loopStart, decodeDouble);
    decodeIfPresent(json, "loopEnd", r.loopEnd, decodeDouble);
    decodeIfPresent(json, "loopActive", r.loopActive, decodeBool);
    decodeIfPresent(json, "pickedColor", r.pickedColor,
                    [](const Json& v, const char*) { return WaveformColor::fromJson(v); });
    decodeIfPresent(json, "vibe", r.vibe, [](const Json& v, const char* key) { return decodeSorvVibe(v, key); });
    decodeIfPresent(json, "viewZoom", r.viewZoom, decodeDouble);
    decodeIfPresent(json, "viewPanY", r.viewPanY, decodeDouble);
    decodeIfPresent(json, "viewZoomY", r.viewZoomY, decodeDouble);
    decodeIfPresent(json, "viewPanX", r.viewPanX, decodeDouble);
    decodeIfPresent(json, "layerSnapshots", r.layerSnapshots,
                    [](const Json& v, const char* key) { return decodeArray(v, key, &WaveformLayer::fromJson); });
    // Each snapshot is an array of its own. The item callback gets no key, so the outer one is
    // captured for decodeFloatArray.
    decodeIfPresent(json, "waveformSnapshots", r.waveformSnapshots, [](const Json& v, const char* key) {
        return decodeArray(v, key, [key](const Json& item) { return decodeFloatArray(item, key); });
    });
    decodeIfPresent(json, "layers", r.layers,
                    [](const Json& v, const char* key) { return decodeArray(v, key, &SorvLayer::fromJson); });
    decodeIfPresent(json, "waveform", r.waveform, decodeFloatArray);
    return r;
}

FileResult<std::string> SorvRecording::encode() const
{
    return encodeJson(toJson());
}

// Broken syntax comes back from parseJson as a value, while wrong content is thrown by fromJson;
// both leave here as a FileError. When parsing fails, filledIn is not touched.
FileResult<SorvRecording> SorvRecording::decode(std::string_view text, const QUuid& missingID, bool* filledIn)
{
    auto json = parseJson(text);
    if (!json)
        return json.error();
    try {
        return fromJson(*json, missingID, filledIn);
    } catch (const std::exception& e) {
        // JsonDecodeError from our rules, or a coding error reported by the JSON library.
        return FileError::plain(std::string("unreadable meta.json: ") + e.what());
    }
}

} // namespace sorv
