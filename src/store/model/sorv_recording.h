#pragma once

// One sketch: the description stored as "meta.json" beside its tape. A plain value type;
// copies may be made and read on any thread.

#include "look/rgba.h"
#include "look/sorv_vibe.h"
#include "platform/files/file_error.h"
#include "platform/files/json_coding.h"
#include "store/model/sorv_layer.h"
#include "store/model/sorv_space.h"
#include "store/model/waveform_color.h"
#include "store/model/waveform_layer.h"

#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

struct SalvagedSketch;

struct SorvRecording {
    // Member defaults are those of a "meta.json" without the key, except id (null here, a fresh
    // random UUID when decoded) and createdAt (0 here, the moment of reading when decoded).
    QUuid id;
    QString name;
    Date createdAt;
    double sampleRate = 44100.0;
    std::int64_t lengthSamples = 0;
    std::int64_t channels = 1; // below 2: "tape.f32" is the legacy one-channel form
    SorvSpace space = SorvSpace::dry;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    bool loopActive = false;
    std::optional<WaveformColor> pickedColor;
    SorvVibe vibe = SorvVibe::sorv;
    std::optional<double> viewZoom;
    std::optional<double> viewPanY;
    std::optional<double> viewZoomY;
    std::optional<double> viewPanX;
    std::vector<WaveformLayer> layerSnapshots;
    std::vector<float> waveform;
    std::vector<std::vector<float>> waveformSnapshots; // carried through unchanged
    std::vector<SorvLayer> layers;
    // The keys of "meta.json" this version doesn't read (a newer version's, a sibling app's),
    // with their values, in the order they came; written back after the keys it knows.
    Json otherFields = Json::object();

    // The sample rates a sketch can have been recorded or imported at; anything else (zero, a
    // negative or absurd rate) can't be right.
    static constexpr double kMinSampleRate = 1.0;
    static constexpr double kMaxSampleRate = 1'000'000.0;
    static bool plausibleSampleRate(double rate) { return rate >= kMinSampleRate && rate <= kMaxSampleRate; }

    // ---- Derived values ----

    // The picked colour, else one of the eight waveform colours chosen by id (the caller passes
    // the current palette's `waveformPalette`).
    Rgba displayColor(const std::array<Rgba, 8>& waveformColors) const;
    // Seconds: lengthSamples / max(sampleRate, 1), or for a sketch without samples the end of
    // its furthest legacy layer.
    double duration() const;
    // minutesSecondsText of the duration (no hour field: 3725.9 s gives "62:05"); "--:--" when
    // the duration is not finite or beyond any clock.
    QString durationText() const;
    // name, or "Recording · MMM d · h:mma" from createdAt in the user's locale and time zone.
    QString displayName() const;
    QString displayName(const QLocale& locale, const QTimeZone& zone) const;

    // The number of buckets of the overview the store keeps in `waveform`.
    static constexpr int kOverviewCount = 96;
    // The overview of the whole sketch: per bucket the loudest stroke of any layer covering the
    // bucket's centre. Empty when totalSamples < 1, count < 1 or there are no layers.
    static std::vector<float> flattenWaveform(const std::vector<WaveformLayer>& layers, std::int64_t totalSamples,
                                              std::int64_t count);

    // ---- "meta.json" ----

    // Every non-optional key in the stored order, optionals only when present, then otherFields.
    Json toJson() const;

    // A key whose value couldn't be read, and why.
    struct Unread {
        std::string key;
        std::string why;
    };

    // Lenient: a missing or null key takes its default; a missing "id" takes `missingID`, or a
    // fresh random one when that is null. Unknown keys go to otherFields. A wrong type, malformed
    // UUID, unknown space or broken nested value throws JsonDecodeError, unless `unread` is given:
    // then that key keeps its default and is added there.
    // `filledIn`, when given, is set when the id or "createdAt" was absent and made up here.
    static SorvRecording fromJson(const Json& json, const QUuid& missingID = {}, bool* filledIn = nullptr,
                                  std::vector<Unread>* unread = nullptr);

    // The compact JSON text; fails when any float is NaN or infinite.
    FileResult<std::string> encode() const;
    // Reads a whole "meta.json" text (the store's load reads every sketch through this, with
    // the folder's identity as `missingID`); any error makes the whole sketch unreadable.
    static FileResult<SorvRecording> decode(std::string_view text, const QUuid& missingID = {},
                                            bool* filledIn = nullptr);

    // What can be read of a "meta.json" that may be damaged (the store's load reads every sketch
    // through this, with the folder's identity as `missingID`).
    static SalvagedSketch salvage(std::string_view text, const QUuid& missingID);
    // Whether this version reads `key` of "meta.json".
    static bool knowsKey(std::string_view key);

    std::size_t hashValue() const;
    friend bool operator==(const SorvRecording&, const SorvRecording&) = default;
};

struct SalvagedSketch {
    SorvRecording recording; // always encodes, and decodes back to itself
    // The keys that couldn't be read: each known one left at its default, except the sample
    // rate, taken from the newest take that has a plausible one; unknown ones left out. A sample
    // rate that isn't plausible counts as unreadable too.
    std::vector<SorvRecording::Unread> unread;
    bool utf8Repaired = false; // bytes that aren't UTF-8 were read as Latin-1 characters
    bool filledIn = false; // the id or "createdAt" was absent and made up
    bool damaged = false; // not one key could be read (no JSON object at all, say)
};

} // namespace sorv

template <>
struct std::hash<sorv::SorvRecording> {
    std::size_t operator()(const sorv::SorvRecording& v) const { return v.hashValue(); }
};

// Views carry a sketch in a QVariant (the sketch row's painting, the demo screen).
Q_DECLARE_METATYPE(sorv::SorvRecording)
