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

SorvRecording SorvRecording::fromJson(const Json& json)
{
    expectObject(json, "meta.json");
    SorvRecording r;
    const Json* v = nullptr;
    r.id = (v = optionalField(json, "id")) ? decodeUuid(*v, "id") : QUuid::createUuid();
    if ((v = optionalField(json, "name")))
        r.name = decodeQString(*v, "name");
    r.createdAt = (v = optionalField(json, "createdAt")) ? decodeDate(*v, "createdAt") : Date::now();
    if ((v = optionalField(json, "sampleRate")))
        r.sampleRate = decodeDouble(*v, "sampleRate");
    if ((v = optionalField(json, "lengthSamples")))
        r.lengthSamples = decodeInt64(*v, "lengthSamples");
    if ((v = optionalField(json, "channels")))
        r.channels = decodeInt64(*v, "channels");
    if ((v = optionalField(json, "space"))) {
        const auto space = sorvSpaceFromRawValue(decodeString(*v, "space"));
        if (!space)
            throw JsonDecodeError("space: not one of dry, tight, deep");
        r.space = *space;
    }
    if ((v = optionalField(json, "loopStart")))
        r.loopStart = decodeDouble(*v, "loopStart");
    if ((v = optionalField(json, "loopEnd")))
        r.loopEnd = decodeDouble(*v, "loopEnd");
    if ((v = optionalField(json, "loopActive")))
        r.loopActive = decodeBool(*v, "loopActive");
    if ((v = optionalField(json, "pickedColor")))
        r.pickedColor = WaveformColor::fromJson(*v);
    if ((v = optionalField(json, "vibe")))
        r.vibe = decodeSorvVibe(*v, "vibe");
    if ((v = optionalField(json, "viewZoom")))
        r.viewZoom = decodeDouble(*v, "viewZoom");
    if ((v = optionalField(json, "viewPanY")))
        r.viewPanY = decodeDouble(*v, "viewPanY");
    if ((v = optionalField(json, "viewZoomY")))
        r.viewZoomY = decodeDouble(*v, "viewZoomY");
    if ((v = optionalField(json, "viewPanX")))
        r.viewPanX = decodeDouble(*v, "viewPanX");
    if ((v = optionalField(json, "layerSnapshots")))
        r.layerSnapshots = decodeArray(*v, "layerSnapshots", &WaveformLayer::fromJson);
    if ((v = optionalField(json, "waveformSnapshots")))
        r.waveformSnapshots = decodeArray(*v, "waveformSnapshots",
                                          [](const Json& item) { return decodeFloatArray(item, "waveformSnapshots"); });
    if ((v = optionalField(json, "layers")))
        r.layers = decodeArray(*v, "layers", &SorvLayer::fromJson);
    if ((v = optionalField(json, "waveform")))
        r.waveform = decodeFloatArray(*v, "waveform");
    return r;
}

FileResult<std::string> SorvRecording::encode() const
{
    return encodeJson(toJson());
}

FileResult<SorvRecording> SorvRecording::decode(std::string_view text)
{
    auto json = parseJson(text);
    if (!json)
        return json.error();
    try {
        return fromJson(*json);
    } catch (const std::exception& e) {
        // JsonDecodeError from our rules, or a coding error reported by the JSON library.
        return FileError::plain(std::string("unreadable meta.json: ") + e.what());
    }
}

} // namespace sorv
