#include "audio/fx_chain_state.h"

namespace sorv {

Json toJson(const FXSlotState& s)
{
    Json j = Json::object();
    j["slot"] = s.slot;
    j["componentID"] = jsonString(s.componentID);
    j["name"] = jsonString(s.name);
    j["bypass"] = s.bypass;
    if (s.pluginState)
        j["auv3State"] = jsonBase64(*s.pluginState);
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
    Json list = Json::array();
    for (const FXSlotState& s : c.slotStates)
        list.push_back(toJson(s));
    j["slots"] = std::move(list);
    if (c.crossfade)
        j["crossfade"] = jsonFloat(*c.crossfade);
    if (c.wetDry)
        j["wetDry"] = jsonFloat(*c.wetDry);
    return j;
}

int decodeSlotNumber(const Json& value, const char* what)
{
    const std::int64_t n = decodeInt64(value, what);
    if (n < INT32_MIN || n > INT32_MAX)
        throw JsonDecodeError(std::string(what) + " out of range");
    return int(n);
}

FXSlotState fxSlotStateFromJson(const Json& json)
{
    const Json& o = expectObject(json, "slot state");
    FXSlotState s;
    s.slot = decodeSlotNumber(requiredField(o, "slot"), "slot");
    s.componentID = decodeQString(requiredField(o, "componentID"), "componentID");
    s.name = decodeQString(requiredField(o, "name"), "name");
    s.bypass = decodeBool(requiredField(o, "bypass"), "bypass");
    if (const Json* state = optionalField(o, "auv3State"))
        s.pluginState = decodeBase64(*state, "auv3State");
    if (const Json* params = optionalField(o, "v2Params")) {
        std::map<std::string, float> map;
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
    c.bypassAll = decodeBool(requiredField(o, "bypassAll"), "bypassAll");
    c.slotStates = decodeArray(requiredField(o, "slots"), "slots", fxSlotStateFromJson);
    if (const Json* v = optionalField(o, "crossfade"))
        c.crossfade = decodeFloat(*v, "crossfade");
    if (const Json* v = optionalField(o, "wetDry"))
        c.wetDry = decodeFloat(*v, "wetDry");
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
