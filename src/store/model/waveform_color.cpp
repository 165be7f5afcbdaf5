/*
 * Carries a colour's three components to JSON, back from it and into a hash, in the fixed order r,
 * g, b; a component added to the struct needs its own line in each of the three methods.
 */
#include "store/model/waveform_color.h"

#include "store/model/model_hash.h"

namespace sorv {

Json WaveformColor::toJson() const
{
    Json json = Json::object();
    json["r"] = jsonDouble(r);
    json["g"] = jsonDouble(g);
    json["b"] = jsonDouble(b);
    return json;
}

WaveformColor WaveformColor::fromJson(const Json& json)
{
    expectObject(json, "color");
    WaveformColor c;
    c.r = decodeField(json, "r", decodeDouble);
    c.g = decodeField(json, "g", decodeDouble);
    c.b = decodeField(json, "b", decodeDouble);
    return c;
}

std::size_t WaveformColor::hashValue() const
{
    std::size_t seed = 0;
    modelhash::add(seed, r);
    modelhash::add(seed, g);
    modelhash::add(seed, b);
    return seed;
}

} // namespace sorv
