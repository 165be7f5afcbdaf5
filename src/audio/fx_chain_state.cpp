/*
 * Turns an effect chain into JSON and back, slot by slot, with the encoders and decoders mirroring
 * each other key for key. Optional values are left out when unset and stay unset when read, so a
 * round trip keeps the difference between unset and zero. Values are checked for type here, while
 * their meaning is left to InputFXChain::apply().
 */
#include "audio/fx_chain_state.h"

namespace sorv {

Json toJson(const FXSlotState& s)
{
    Json j = Json::object();
    j["slot"] = s.slot;
    j["componentID"] = jsonString(s.componentID);
    j["name"] = jsonString(s.name);
    j["bypass"] = s.bypass;
    encodeIfPresent(j, "auv3State", s.pluginState, jsonBase64);
    // An empty map is still written, as an empty object, and so reads back as a map and not as
    // unset.
    if (s.v2Params) {
        Json params = Json::object();
        for (const auto& [id, value] : *s.v2Params)
            params[id] = jsonFloat(value);
        j["v2Params"] = std::move(params);
    }
    return j;
}

Json toJson(const FXChainState& c)
{
    Json j = Json::object();
    j["bypassAll"] = c.bypassAll;
    j["slots"] = encodeArray(c.slotStates, [](const FXSlotState& s) { return toJson(s); });
    encodeIfPresent(j, "crossfade", c.crossfade, jsonFloat);
    encodeIfPresent(j, "wetDry", c.wetDry, jsonFloat);
    return j;
}

FXSlotState fxSlotStateFromJson(const Json& json)
{
    const Json& o = expectObject(json, "slot state");
    FXSlotState s;
    // The range is not checked here; apply() passes over an entry whose slot the chain does not
    // have.
    s.slot = decodeField(o, "slot", decodeInteger<int>);
    s.componentID = decodeField(o, "componentID", decodeQString);
    s.name = decodeField(o, "name", decodeQString);
    s.bypass = decodeField(o, "bypass", decodeBool);
    decodeIfPresent(o, "auv3State", s.pluginState, decodeBase64);
    if (const Json* params = optionalField(o, "v2Params")) {
        std::map<std::string, float> map;
        // Keys stay text: when restored, "7" sets parameter 7, while "7x" is skipped.
        for (const auto& [key, value] : expectObject(*params, "v2Params").items())
            map[key] = decodeFloat(value, "v2Params value");
        s.v2Params = std::move(map);
    }
    return s;
}

FXChainState fxChainStateFromJson(const Json& json)
{
    const Json& o = expectObject(json, "chain state");
    FXChainState c;
    c.bypassAll = decodeField(o, "bypassAll", decodeBool);
    c.slotStates = decodeArray(requiredField(o, "slots"), "slots", fxSlotStateFromJson);
    // Left unset when the key is absent; apply() then uses 0.5 for the crossfade and 1 for wetDry.
    decodeIfPresent(o, "crossfade", c.crossfade, decodeFloat);
    decodeIfPresent(o, "wetDry", c.wetDry, decodeFloat);
    return c;
}

FileResult<std::string> encodeFXChainState(const FXChainState& state)
{
    return encodeJson(toJson(state));
}

std::optional<FXChainState> decodeFXChainState(std::string_view text)
{
    return decodeJsonText<FXChainState>(text, fxChainStateFromJson);
}

} // namespace sorv
