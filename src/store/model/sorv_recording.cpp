/*
 * Derives what a sketch shows (colour, length, label, overview) from its fields, and turns the
 * sketch into "meta.json" text and back. Writing runs from toJson through encode. Reading has two
 * entrances over the same fromJson: decode, where one bad value fails the whole text, and salvage,
 * which passes a list for unreadable keys so that the rest survives. kKeys joins the two
 * directions, deciding which keys are fields and which travel in otherFields.
 */
#include "store/model/sorv_recording.h"

#include "platform/base/clock_text.h"
#include "platform/files/json_salvage.h"
#include "platform/files/json_raw_text.h"
#include "store/model/model_hash.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorv {

Rgba SorvRecording::displayColor(const std::array<Rgba, 8>& colors) const
{
    if (pickedColor)
        return Rgba::rgb(pickedColor->r, pickedColor->g, pickedColor->b);
    // h = h × 31 + byte with two's-complement wrap-around, done unsigned so the wrap is defined.
    const QByteArray bytes = id.toRfc4122();
    std::uint64_t h = 0;
    // The cast makes byte 0xFF add 255; where char is signed it would otherwise add −1 and give
    // another hash.
    for (char c : bytes)
        h = h * 31u + static_cast<std::uint8_t>(c);
    const std::uint64_t signBit = std::uint64_t{1} << 63;
    if (h == signBit) // −2^63 has no 64-bit magnitude
        return colors[0];
    // Reads h as a signed number and drops the sign: h = 2^64 − 3 stands for −3, so the magnitude
    // is 3 and colors[3] is chosen.
    const std::uint64_t magnitude = (h & signBit) ? (~h + 1u) : h;
    return colors[static_cast<std::size_t>(magnitude % colors.size())];
}

double SorvRecording::duration() const
{
    // A recorded length wins and the layers are then ignored. 88200 samples at 44100 Hz give 2 s;
    // a rate of 0 is raised to 1 instead of dividing by zero.
    if (lengthSamples >= 1)
        return static_cast<double>(lengthSamples) / std::max(sampleRate, 1.0);
    double longest = 0.0;
    bool any = false;
    for (const SorvLayer& l : layers) {
        const double end =
            static_cast<double>(l.startSample) / l.sampleRate + static_cast<double>(l.durationSamples) / l.sampleRate;
        // The first end is taken as it is, not compared with the initial 0, so a single layer that
        // ends before time zero gives a negative duration.
        longest = any ? std::max(longest, end) : end;
        any = true;
    }
    return longest;
}

QString SorvRecording::durationText() const
{
    const double d = duration();
    // A legacy layer with rate 0 gives an infinite or NaN duration; absurd values have no
    // sensible clock text either.
    if (!std::isfinite(d) || std::fabs(d) > 1e15)
        return QStringLiteral("--:--");
    return minutesSecondsText(d);
}

QString SorvRecording::displayName() const
{
    return displayName(QLocale::system(), QTimeZone::systemTimeZone());
}

QString SorvRecording::displayName(const QLocale& locale, const QTimeZone& zone) const
{
    // The made-up label is never stored in name: it is built afresh on each call and so follows a
    // change of locale or time zone.
    if (!name.isEmpty())
        return name;
    // Converted before formatting, because QLocale prints the clock fields the QDateTime already
    // has and does no zone conversion of its own.
    const QDateTime at = createdAt.toQDateTime().toTimeZone(zone);
    return QStringLiteral("Recording \u00B7 ") + locale.toString(at, QStringLiteral("MMM d \u00B7 h:mmAP"));
}

std::vector<float> SorvRecording::flattenWaveform(const std::vector<WaveformLayer>& layers, std::int64_t totalSamples,
                                                  std::int64_t count)
{
    if (totalSamples < 1 || count < 1 || layers.empty())
        return {};
    std::vector<float> out(static_cast<std::size_t>(count), 0.0f);
    const double total = static_cast<double>(totalSamples);
    const double buckets = static_cast<double>(count);
    for (const WaveformLayer& layer : layers) {
        if (layer.strokes.empty() || layer.lengthSamples < 1)
            continue;
        const auto n = static_cast<std::int64_t>(layer.strokes.size());
        // Start and length become fractions of the whole sketch. With totalSamples 1000, count 4
        // and a layer of 500 samples from 250, s is 0.25 and l is 0.5; lo is then 1 and hi is
        // trunc(3.999) = 3, so buckets 1 and 2 are visited.
        const double s = static_cast<double>(layer.startSample) / total;
        const double l = static_cast<double>(layer.lengthSamples) / total;
        // Clamp in floating point first: a far-off layer must not overflow the integer range.
        const double loD = std::max(std::trunc(s * buckets), 0.0);
        // Adding 0.999 rounds a partly covered last bucket up: an end at 2.3 gives 3. This range
        // only limits the loop; the test on t below decides whether a bucket is really covered.
        const double hiD = std::min(std::trunc((s + l) * buckets + 0.999), buckets);
        // A layer wholly before the start has hi at 0 or below, and one wholly past the end has lo
        // at or beyond the last bound, so both drop out here.
        if (!(loD < hiD))
            continue;
        const auto lo = static_cast<std::int64_t>(loD);
        const auto hi = static_cast<std::int64_t>(hiD);
        for (std::int64_t b = lo; b < hi; ++b) {
            // Position of the bucket's centre within the layer, 0 at its start and 1 at its end.
            // In the example above bucket 1 has its centre at 0.375, so t is 0.25 and with two
            // strokes k is 0; bucket 2 gives t = 0.75 and k = 1.
            const double t = ((static_cast<double>(b) + 0.5) / buckets - s) / l;
            if (!(t >= 0.0 && t < 1.0))
                continue;
            // t is below 1, but the product with n can still round up to n; the min keeps the
            // index on the last stroke.
            const std::int64_t k = std::min(n - 1, static_cast<std::int64_t>(t * static_cast<double>(n)));
            const float amplitude = layer.strokes[static_cast<std::size_t>(k)].amplitude;
            float& bucket = out[static_cast<std::size_t>(b)];
            // Buckets start at 0 and only rise, so layers may come in any order. A NaN amplitude
            // fails the comparison and leaves the bucket alone.
            if (bucket <= amplitude)
                bucket = amplitude;
        }
    }
    return out;
}

std::size_t SorvRecording::hashValue() const
{
    // Covers each field that toJson writes, otherFields included. The seed passes from line to
    // line, so reordering them changes the hash values.
    std::size_t seed = 0;
    modelhash::add(seed, id);
    modelhash::add(seed, name);
    modelhash::add(seed, createdAt.seconds);
    modelhash::add(seed, sampleRate);
    modelhash::add(seed, lengthSamples);
    modelhash::add(seed, channels);
    modelhash::combine(seed, static_cast<std::size_t>(space));
    modelhash::add(seed, loopStart);
    modelhash::add(seed, loopEnd);
    modelhash::add(seed, loopActive);
    modelhash::add(seed, pickedColor);
    modelhash::combine(seed, static_cast<std::size_t>(vibe));
    modelhash::add(seed, viewZoom);
    modelhash::add(seed, viewPanY);
    modelhash::add(seed, viewZoomY);
    modelhash::add(seed, viewPanX);
    modelhash::add(seed, layerSnapshots);
    modelhash::add(seed, waveform);
    modelhash::add(seed, waveformSnapshots);
    modelhash::add(seed, layers);
    modelhash::combine(seed, std::hash<Json>{}(otherFields));
    return seed;
}

// ---- "meta.json": lenient reading, exact writing ----

namespace {

// Must list exactly the keys that toJson writes and fromJson reads. A key left out here would be
// treated as unknown and copied into otherFields although a field holds it too. The array size has
// to grow with the list.
constexpr std::array<std::string_view, 20> kKeys = {
    "id",        "name",     "createdAt",      "sampleRate",        "lengthSamples", "channels", "space",
    "loopStart", "loopEnd",  "loopActive",     "pickedColor",       "vibe",          "viewZoom", "viewPanY",
    "viewZoomY", "viewPanX", "layerSnapshots", "waveformSnapshots", "layers",        "waveform",
};

// decodeIfPresent, except that with `unread` a value that can't be read leaves the target as it
// is and is noted there.
template <class T, class Decode>
void readKey(const Json& json, const char* key, T& target, Decode decode, std::vector<SorvRecording::Unread>* unread)
{
    // Without a list the exception goes on to the caller, so the first bad value ends the reading.
    if (!unread) {
        decodeIfPresent(json, key, target, decode);
        return;
    }
    try {
        decodeIfPresent(json, key, target, decode);
    } catch (const std::exception& e) {
        // Catches any std::exception, not just JsonDecodeError; the key is noted and reading goes
        // on with the next one.
        unread->push_back({key, e.what()});
    }
}

} // namespace

bool SorvRecording::knowsKey(std::string_view key)
{
    return isKnownKey(kKeys, key);
}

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
    encodeIfPresent(json, "pickedColor", pickedColor, &WaveformColor::toJson);
    json["vibe"] = jsonSorvVibe(vibe);
    encodeIfPresent(json, "viewZoom", viewZoom, jsonDouble);
    encodeIfPresent(json, "viewPanY", viewPanY, jsonDouble);
    encodeIfPresent(json, "viewZoomY", viewZoomY, jsonDouble);
    encodeIfPresent(json, "viewPanX", viewPanX, jsonDouble);
    json["layerSnapshots"] = encodeArray(layerSnapshots, &WaveformLayer::toJson);
    json["waveformSnapshots"] = encodeArray(waveformSnapshots, jsonFloatArray);
    json["layers"] = encodeArray(layers, &SorvLayer::toJson);
    json["waveform"] = jsonFloatArray(waveform);
    copyUnknownFields(otherFields, json, kKeys);
    return json;
}

SorvRecording SorvRecording::fromJson(const Json& json, const QUuid& missingID, bool* filledIn,
                                      std::vector<Unread>* unread)
{
    expectObject(json, "meta.json");
    SorvRecording r;
    const auto read = [&](const char* key, auto& target, auto decode) { readKey(json, key, target, decode, unread); };
    // Read into an optional so that an absent id can be told from one that was read; createdAt
    // below works the same way.
    std::optional<QUuid> id;
    read("id", id, decodeUuid);
    r.id = id ? *id : !missingID.isNull() ? missingID : QUuid::createUuid();
    read("name", r.name, decodeQString);
    std::optional<Date> createdAt;
    read("createdAt", createdAt, decodeDate);
    r.createdAt = createdAt ? *createdAt : Date::now();
    // With `unread` given, an id or date that is present but malformed also leaves its optional
    // empty, so it counts as filled in too.
    if (filledIn)
        *filledIn = !id || !createdAt;
    read("sampleRate", r.sampleRate, decodeDouble);
    read("lengthSamples", r.lengthSamples, decodeInt64);
    read("channels", r.channels, decodeInt64);
    read("space", r.space, [](const Json& v, const char* key) {
        const auto space = sorvSpaceFromRawValue(decodeString(v, key));
        // The match is exact, so "Dry" is refused. The throw lands in readKey, which either passes
        // it on or notes the key and leaves the space at dry.
        if (!space)
            throw JsonDecodeError("space: not one of dry, tight, deep");
        return *space;
    });
    read("loopStart", r.loopStart, decodeDouble);
    read("loopEnd", r.loopEnd, decodeDouble);
    read("loopActive", r.loopActive, decodeBool);
    read("pickedColor", r.pickedColor, &WaveformColor::fromJson);
    read("vibe", r.vibe, decodeSorvVibe);
    read("viewZoom", r.viewZoom, decodeDouble);
    read("viewPanY", r.viewPanY, decodeDouble);
    read("viewZoomY", r.viewZoomY, decodeDouble);
    read("viewPanX", r.viewPanX, decodeDouble);
    // The catch in readKey surrounds the whole array, so one broken element costs the entire list
    // and not just that element.
    read("layerSnapshots", r.layerSnapshots,
         [](const Json& v, const char* key) { return decodeArray(v, key, &WaveformLayer::fromJson); });
    read("waveformSnapshots", r.waveformSnapshots, [](const Json& v, const char* key) {
        return decodeArray(v, key, [key](const Json& item) { return decodeFloatArray(item, key); });
    });
    read("layers", r.layers, [](const Json& v, const char* key) { return decodeArray(v, key, &SorvLayer::fromJson); });
    read("waveform", r.waveform, decodeFloatArray);
    copyUnknownFields(json, r.otherFields, kKeys);
    return r;
}

FileResult<std::string> SorvRecording::encode() const
{
    // An unknown key's value that isn't JSON (jsonRawText in otherFields) goes back as it stood.
    auto text = encodeJson(toJson());
    // Every reader stops at kMaxJsonFileBytes: a longer description would hide its sketch from
    // the next launch, so encoding fails and the one on disk stays instead.
    if (text && static_cast<std::int64_t>(text->size()) > kMaxJsonFileBytes)
        return FileError::plain("meta.json refused: it would be " + std::to_string(text->size()) +
                                " bytes, more than the " + std::to_string(kMaxJsonFileBytes) + " read back");
    return text;
}

FileResult<SorvRecording> SorvRecording::decode(std::string_view text, const QUuid& missingID, bool* filledIn)
{
    // No unread list is passed to fromJson, so a single wrong value makes the result an error;
    // salvage is the tolerant way in.
    return decodeJsonFile<SorvRecording>(text, "unreadable meta.json",
                                         [&](const Json& json) { return fromJson(json, missingID, filledIn); });
}

SalvagedSketch SorvRecording::salvage(std::string_view text, const QUuid& missingID)
{
    SalvagedSketch out;
    std::optional<Json> json;
    // Text that parses but isn't an object, such as "[1]", goes on to the salvage branch as well.
    // That branch counts only if at least one value came out as real JSON; otherwise the sketch is
    // damaged.
    if (auto parsed = parseJson(text); parsed && parsed->is_object()) {
        json = std::move(*parsed);
    } else if (auto salvaged = salvageJsonObject(text);
               salvaged && std::any_of(salvaged->object.begin(), salvaged->object.end(),
                                       [](const Json& value) { return !rawJsonText(value); })) {
        out.utf8Repaired = salvaged->utf8Repaired;
        for (std::string& key : salvaged->dropped)
            out.unread.push_back({std::move(key), "not JSON, or nested too deep"});
        // A key this version reads is repaired; one it doesn't keeps its text as it stood.
        for (auto it = salvaged->object.begin(); it != salvaged->object.end();) {
            if (knowsKey(it.key()) && rawJsonText(it.value())) {
                // The key is copied into the list before erase, which invalidates the iterator it
                // comes from.
                out.unread.push_back({it.key(), "not JSON, or nested too deep"});
                // erase returns the next element, so only the other branch advances the iterator.
                it = salvaged->object.erase(it);
            } else {
                ++it;
            }
        }
        json = std::move(salvaged->object);
    }
    if (!json) {
        out.damaged = true;
        // An empty object gives a sketch of defaults with missingID as its id and the present
        // moment as its date, so filledIn comes out true.
        out.recording = fromJson(Json::object(), missingID, &out.filledIn);
        return out;
    }
    // Adds to the list begun above. Known keys with raw text were erased there, so fromJson sees
    // them as absent and doesn't note them a second time.
    out.recording = fromJson(*json, missingID, &out.filledIn, &out.unread);
    SorvRecording& r = out.recording;
    // Worked out before the plausibility check adds its own entry, so "sampleRate" isn't listed
    // for both reasons. A NaN rate fails both comparisons in plausibleSampleRate and counts as
    // implausible.
    const bool rateUnread =
        std::any_of(out.unread.begin(), out.unread.end(), [](const Unread& u) { return u.key == "sampleRate"; });
    if (!rateUnread && !plausibleSampleRate(r.sampleRate))
        out.unread.push_back({"sampleRate", "a rate of " + std::to_string(r.sampleRate) + " Hz can't be right"});
    // rateUnread needs its own test: an unread rate has left the default 44100 in place, which is
    // plausible and would otherwise be kept over the take's real rate.
    if (rateUnread || !plausibleSampleRate(r.sampleRate)) {
        // The newest take was recorded at the sketch's rate.
        const auto take = std::find_if(r.layerSnapshots.rbegin(), r.layerSnapshots.rend(),
                                       [](const WaveformLayer& l) { return plausibleSampleRate(l.sampleRate); });
        // The search runs from the back: snapshots at 48000, 96000 and 0 Hz give 96000. With no
        // plausible take the default of 44100 is used.
        r.sampleRate = take != r.layerSnapshots.rend() ? take->sampleRate : SorvRecording{}.sampleRate;
    }
    return out;
}

} // namespace sorv
