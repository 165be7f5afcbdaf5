/*
 * Pins down how a sketch's description is turned into JSON and read back, and the values computed
 * from the sketch model. Two builders supply sketches whose text must match stored fixtures byte
 * for byte; the fuller one is also the starting point that other tests spoil or alter in one
 * field. A table of JSON snippets then separates what decoding forgives from what it refuses. The
 * remaining tests work on the model without files: equality and hashing, palette colour, duration,
 * display name, waveform flattening and stroke normalizing.
 */
#include "store/model/sorv_recording.h"

#include "platform/files/atomic_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <functional>
#include <limits>

namespace sorv {
namespace {

const QUuid kId = QUuid::fromString(QStringLiteral("6F1C2A3B-0D4E-4F50-8A6B-7C8D9E0F1A2B"));

std::string fixture(const char* name)
{
    return test::readFile(test::fixturePath(QStringLiteral("model/") + name)).toStdString();
}

// Sets just the id and the date, the two fields that decoding "{}" fills with values that differ
// from run to run; the rest keep their defaults, so the text can be compared with a fixture.
SorvRecording minimalSketch()
{
    SorvRecording r;
    r.id = kId;
    r.createdAt = Date{786000000.25};
    return r;
}

// Tests index into this sketch: they need a second stroke in the first layer, a second value in
// the first waveform snapshot, one legacy layer, and a second layer without explicitY. Changing a
// value here also changes the text expected in meta_full.json.
SorvRecording fullSketch()
{
    SorvRecording r = minimalSketch();
    r.name = "Night / idea";
    r.sampleRate = 48000;
    r.lengthSamples = 96000;
    r.channels = 2;
    r.space = SorvSpace::deep;
    r.loopStart = 0.5;
    r.loopEnd = 1.75;
    r.loopActive = true;
    r.pickedColor = WaveformColor{0.25, 0.5, 1.0};
    r.vibe = SorvVibe::waterfall;
    r.viewZoom = 2.0;
    r.viewPanY = -0.125;
    r.viewZoomY = 1.5;
    r.viewPanX = 0.1;
    WaveformLayer a;
    a.startSample = 0;
    a.lengthSamples = 48000;
    a.sampleRate = 48000;
    a.strokes = {{0.1f}, {1.0f}};
    a.createdAt = Date{786000001.5};
    a.explicitY = 0.3;
    a.explicitColor = WaveformColor{1, 0, 0};
    a.spectral = std::vector<float>{0.2f, 0.7f};
    a.peak = 0.8f;
    a.pending = true;
    // The second layer leaves its strokes and optional fields unset, so one fixture covers a layer
    // with its optionals and a layer without them.
    WaveformLayer b;
    b.startSample = 48000;
    b.lengthSamples = 48000;
    b.sampleRate = 48000;
    b.createdAt = Date{786000002};
    r.layerSnapshots = {a, b};
    // The empty second entry must survive the round trip as an empty list, not be dropped.
    r.waveformSnapshots = {{0.5f, 0.25f}, {}};
    SorvLayer legacy;
    legacy.id = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-0000000000AB"));
    legacy.filename = "layer-1.caf";
    legacy.startSample = 100;
    legacy.durationSamples = 4410;
    legacy.sampleRate = 44100;
    legacy.name = "Overdub";
    legacy.createdAt = Date{700000000};
    r.layers = {legacy};
    // One third has no exact binary form, so the written digits must be enough to read the same
    // float back.
    r.waveform = {0.0f, 1.0f / 3.0f, 1.0f};
    return r;
}

TEST(MetaJson, EncodesByteExactAndReadsBack)
{
    const std::pair<const char*, SorvRecording> cases[] = {
        {"meta_minimal.json", minimalSketch()},
        {"meta_full.json", fullSketch()},
    };
    for (const auto& [file, sketch] : cases) {
        const std::string golden = fixture(file);
        // An empty golden text would leave nothing to compare with, so the test ends here.
        ASSERT_FALSE(golden.empty()) << file;
        auto text = sketch.encode();
        ASSERT_TRUE(text.ok()) << file;
        // Compared as text, not as parsed JSON: key order, spacing and the way numbers are written
        // all count.
        EXPECT_EQ(*text, golden) << file;
        // Decodes the fixture rather than the text just encoded, so reading is checked against the
        // stored form independently of the encoder.
        auto back = SorvRecording::decode(golden);
        ASSERT_TRUE(back.ok()) << back.error().describe();
        EXPECT_EQ(*back, sketch) << file;
        EXPECT_EQ(back->hashValue(), sketch.hashValue()) << file;
    }
}

// A decode case: the JSON text and either a check of the result or nullptr for "unreadable".
struct DecodeCase {
    const char* name;
    const char* json;
    std::function<void(const SorvRecording&)> check;
};

// Holds the keys a layer is read with when peak and pending are absent. The refused case further
// down is this same layer with createdAt taken out.
const char* const kLayer = R"({"startSample":1,"lengthSamples":2,"sampleRate":48000,"strokes":[],"createdAt":5})";

TEST(MetaJson, LenientDecodeTable)
{
    // Taken before any decoding: a missing createdAt becomes the current time, which must lie
    // between this moment and the one read in the check.
    const double before = Date::now().seconds;
    // The table keeps bare pointers from c_str(), so these strings must outlive it and stay
    // unchanged while it is in use.
    const std::string layerWithoutPeak = std::string(R"({"layerSnapshots":[)") + kLayer + "]}";
    const std::string layerWithoutCreatedAt =
        R"({"layerSnapshots":[{"startSample":1,"lengthSamples":2,"sampleRate":48000,"strokes":[]}]})";
    const DecodeCase cases[] = {
        {"empty object gives the defaults", "{}",
         [&](const SorvRecording& r) {
             EXPECT_FALSE(r.id.isNull());
             EXPECT_EQ(r.name, "");
             EXPECT_GE(r.createdAt.seconds, before);
             EXPECT_LE(r.createdAt.seconds, Date::now().seconds);
             EXPECT_EQ(r.sampleRate, 44100.0);
             EXPECT_EQ(r.lengthSamples, 0);
             EXPECT_EQ(r.channels, 1);
             EXPECT_EQ(r.space, SorvSpace::dry);
             EXPECT_EQ(r.loopStart, 0.0);
             EXPECT_EQ(r.loopEnd, 0.0);
             EXPECT_FALSE(r.loopActive);
             EXPECT_FALSE(r.pickedColor);
             EXPECT_EQ(r.vibe, SorvVibe::sorv);
             // Tests presence, not value: an optional holding 0.0 would count as true here and
             // fail.
             EXPECT_FALSE(r.viewZoom || r.viewPanY || r.viewZoomY || r.viewPanX);
             EXPECT_TRUE(r.layerSnapshots.empty() && r.waveform.empty() && r.waveformSnapshots.empty() &&
                         r.layers.empty());
         }},
        {"nulls mean absent", R"({"name":null,"viewZoom":null,"pickedColor":null,"channels":null,"vibe":null})",
         [](const SorvRecording& r) {
             EXPECT_EQ(r.channels, 1);
             EXPECT_FALSE(r.viewZoom);
             EXPECT_FALSE(r.pickedColor);
             EXPECT_EQ(r.vibe, SorvVibe::sorv);
         }},
        {"brick is waterfall", R"({"vibe":"brick"})",
         [](const SorvRecording& r) { EXPECT_EQ(r.vibe, SorvVibe::waterfall); }},
        {"unknown vibe is sorv", R"({"vibe":"neon"})",
         [](const SorvRecording& r) { EXPECT_EQ(r.vibe, SorvVibe::sorv); }},
        {"every space", R"({"space":"tight"})", [](const SorvRecording& r) { EXPECT_EQ(r.space, SorvSpace::tight); }},
        {"keys in any order, unknown keys ignored",
         R"({"future":{"x":[1]},"loopEnd":2,"id":"6f1c2a3b-0d4e-4f50-8a6b-7c8d9e0f1a2b","lengthSamples":7.0})",
         [](const SorvRecording& r) {
             // The text gives the id in lower case and kId is written in upper case; the parsed
             // ids are compared, so case doesn't matter.
             EXPECT_EQ(r.id, kId);
             EXPECT_EQ(r.loopEnd, 2.0);
             // 7.0 is accepted as a count because it is whole, while the 1.5 of a later case makes
             // decoding fail.
             EXPECT_EQ(r.lengthSamples, 7);
         }},
        {"layer without peak", layerWithoutPeak.c_str(),
         [](const SorvRecording& r) {
             // Guards the [0] below. A fatal failure inside a check leaves only that check, and
             // the loop goes on to the next case.
             ASSERT_EQ(r.layerSnapshots.size(), 1u);
             EXPECT_FALSE(r.layerSnapshots[0].peak);
             EXPECT_FALSE(r.layerSnapshots[0].pending);
             EXPECT_EQ(r.layerSnapshots[0].createdAt.seconds, 5.0);
         }},
        {"unsafe legacy file name is read but has no path",
         R"({"layers":[{"id":"00000000-0000-0000-0000-000000000001","filename":"../../.bashrc","startSample":0,"durationSamples":1,"sampleRate":44100,"name":"x","createdAt":0}]})",
         [](const SorvRecording& r) {
             ASSERT_EQ(r.layers.size(), 1u);
             // The name climbs out of the sketch folder, so no path is given for it. Decoding
             // still succeeds, and one bad name doesn't make the whole sketch unreadable.
             EXPECT_EQ(r.layers[0].filePath("/sketch"), std::nullopt);
         }},
        {"wrong space", R"({"space":"wet"})", nullptr},
        {"vibe not a string", R"({"vibe":3})", nullptr},
        {"layer without createdAt", layerWithoutCreatedAt.c_str(), nullptr},
        {"stroke without amplitude",
         R"({"layerSnapshots":[{"startSample":1,"lengthSamples":2,"sampleRate":48000,"strokes":[{}],"createdAt":5}]})",
         nullptr},
        {"legacy layer without filename",
         R"({"layers":[{"id":"00000000-0000-0000-0000-000000000001","startSample":0,"durationSamples":1,"sampleRate":44100,"name":"x","createdAt":0}]})",
         nullptr},
        {"colour without b", R"({"pickedColor":{"r":1,"g":1}})", nullptr},
        {"malformed id", R"({"id":"not-a-uuid"})", nullptr},
        {"name of the wrong type", R"({"name":5})", nullptr},
        {"fractional count", R"({"lengthSamples":1.5})", nullptr},
        {"loopActive as a number", R"({"loopActive":1})", nullptr},
        {"waveform with a string", R"({"waveform":[0.5,"x"]})", nullptr},
        {"not an object", "[]", nullptr},
        {"not JSON", "{", nullptr},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = SorvRecording::decode(c.json);
        // A nullptr in the table becomes an empty std::function, which tests false and so selects
        // the branch that expects a refusal.
        if (c.check) {
            ASSERT_TRUE(r.ok()) << r.error().describe();
            c.check(*r);
        } else {
            EXPECT_FALSE(r.ok());
        }
    }
}

TEST(MetaJson, DefaultsWriteEveryRequiredKeyAndNoOptional)
{
    auto r = SorvRecording::decode("{}");
    ASSERT_TRUE(r.ok());
    auto text = r->encode();
    ASSERT_TRUE(text.ok());
    const Json json = Json::parse(*text);
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    // The order matters too: the list must match the order in which the keys are written. An empty
    // name and empty lists are still written, while pickedColor and the four view fields are left
    // out.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "name", "createdAt", "sampleRate", "lengthSamples", "channels", "space",
                                        "loopStart", "loopEnd", "loopActive", "vibe", "layerSnapshots",
                                        "waveformSnapshots", "layers", "waveform"}));
}

TEST(MetaJson, NonFiniteValueRefusesToEncodeAndNothingIsWritten)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::function<void(SorvRecording&)> spoilers[] = {
        [&](SorvRecording& r) { r.loopStart = nan; },
        [&](SorvRecording& r) { r.viewZoom = -nan; },
        [&](SorvRecording& r) {
            // The strokes are copied out, changed and assigned back as a whole list.
            std::vector<WaveformStroke> strokes = r.layerSnapshots[0].strokes.values();
            strokes[1].amplitude = inf;
            r.layerSnapshots[0].strokes = std::move(strokes);
        },
        [&](SorvRecording& r) { r.layerSnapshots[0].peak = static_cast<float>(nan); },
        [&](SorvRecording& r) { r.waveformSnapshots[0][1] = -inf; },
        [&](SorvRecording& r) { r.layers[0].createdAt.seconds = nan; },
    };
    test::TempDir dir;
    for (const auto& spoil : spoilers) {
        // Starts from a fresh sketch each time, so a refusal can come only from the one value just
        // spoiled.
        SorvRecording r = fullSketch();
        spoil(r);
        EXPECT_FALSE(r.encode().ok());
        EXPECT_FALSE(writeJsonFile(dir.file("meta.json"), r.toJson()).ok());
    }
    // Hidden entries are included, so a leftover temporary with a dot name would be noticed as
    // well as meta.json itself.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(SketchModel, EqualityAndHashTreatZeroesAlikeAndNaNUnequal)
{
    SorvRecording a = fullSketch();
    SorvRecording b = fullSketch();
    a.loopStart = 0.0;
    b.loopStart = -0.0;
    EXPECT_EQ(a, b);
    // Values that compare equal must hash equal, although 0.0 and -0.0 differ in their bits.
    EXPECT_EQ(a.hashValue(), b.hashValue());
    b.layerSnapshots[1].explicitY = 0.0; // presence counts
    EXPECT_NE(a, b);
    a.loopEnd = b.loopEnd = std::nan("");
    // Takes away the difference made above, so the NaN in loopEnd is the only thing left that can
    // make the two unequal.
    b.layerSnapshots[1].explicitY.reset();
    EXPECT_NE(a, b);
}

TEST(SketchModel, DisplayColorHashesTheIdIntoThePalette)
{
    // Eight different entries, so the colour that comes back tells which index was picked.
    std::array<Rgba, 8> colors;
    for (std::size_t i = 0; i < colors.size(); ++i)
        colors[i] = Rgba::white(double(i) / 8.0);
    SorvRecording r;
    r.id = QUuid(); // all zero
    EXPECT_EQ(r.displayColor(colors), colors[0]);
    // The length 16 is given because the zero bytes would otherwise end the string at once. The
    // last byte has weight 1 in the hash, so 3 gives 3 mod 8 = colour 3.
    r.id = QUuid::fromRfc4122(QByteArray("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x03", 16));
    EXPECT_EQ(r.displayColor(colors), colors[3]);
    // Byte 0 = 10 alone gives 10 × 31^15, which wraps to −8411443212346807626: its magnitude
    // picks colour 2 (the unsigned value would pick 6).
    r.id = QUuid::fromRfc4122(QByteArray("\x0a\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(r.displayColor(colors), colors[2]);
    // A picked colour wins over the one hashed from the id, which is still set.
    r.pickedColor = WaveformColor{0.1, 0.2, 0.3};
    EXPECT_EQ(r.displayColor(colors), Rgba::rgb(0.1, 0.2, 0.3));
}

TEST(SketchModel, DurationAndItsText)
{
    struct Case {
        std::int64_t lengthSamples;
        double sampleRate;
        std::vector<std::pair<std::int64_t, std::int64_t>> legacy; // start, duration at 44100 Hz
        double duration;
        const char* text;
    };
    // A rate of 0 divides as 1, so 96000 samples last 96000 s. Text drops the fraction (59.99
    // gives 0:59) and has no hours: 3725.9 s is 62 minutes and 5 seconds. With no length of its
    // own, the last sketch takes it from its legacy layers, the first of which ends at (44100 +
    // 88200) / 44100 = 3 s.
    const Case cases[] = {
        {96000, 0.0, {}, 96000.0, "1600:00"},      {0, 48000.0, {}, 0.0, "0:00"},
        {2879520, 48000.0, {}, 59.99, "0:59"},     {2880000, 48000.0, {}, 60.0, "1:00"},
        {178843200, 48000.0, {}, 3725.9, "62:05"}, {0, 48000.0, {{44100, 88200}, {0, 44100}}, 3.0, "0:03"},
    };
    for (const Case& c : cases) {
        SorvRecording r;
        r.lengthSamples = c.lengthSamples;
        r.sampleRate = c.sampleRate;
        for (auto [start, length] : c.legacy) {
            SorvLayer l;
            l.startSample = start;
            l.durationSamples = length;
            l.sampleRate = 44100;
            r.layers.push_back(l);
        }
        EXPECT_DOUBLE_EQ(r.duration(), c.duration);
        EXPECT_EQ(r.durationText(), c.text);
    }
    SorvRecording broken; // a legacy layer at rate 0: no clock text, but no failure either
    broken.layers.push_back(SorvLayer{QUuid(), "a", 0, 10, 0.0, "", Date{}});
    // The wording is left open; the text just has to be there.
    EXPECT_FALSE(broken.durationText().isEmpty());
}

TEST(SketchModel, DisplayNameUsesTheDateWhenUntitled)
{
    SorvRecording r;
    r.createdAt = Date::fromQDateTime(QDateTime(QDate(2026, 3, 5), QTime(15, 7), Qt::UTC));
    // Locale and time zone are passed in, so the expected text doesn't depend on the machine's
    // settings.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QTimeZone utc = QTimeZone::utc();
    EXPECT_EQ(r.displayName(us, utc), QString::fromUtf8("Recording · Mar 5 · 3:07PM"));
    // The offset is in seconds: one hour east of UTC moves 3:07PM to 4:07PM.
    EXPECT_EQ(r.displayName(us, QTimeZone(3600)), QString::fromUtf8("Recording · Mar 5 · 4:07PM"));
    // Blanks count as a title and come back unchanged; the date stands in only for an empty name.
    r.name = "  ";
    EXPECT_EQ(r.displayName(us, utc), "  ");
}

TEST(SketchModel, FlattenWaveform)
{
    WaveformLayer whole;
    whole.startSample = 0;
    whole.lengthSamples = 960;
    std::vector<WaveformStroke> strokes;
    for (int i = 0; i < 10; ++i)
        strokes.push_back({static_cast<float>(i) / 10.0f});
    whole.strokes = std::move(strokes);
    // A sketch of no length, no buckets or no layers each give an empty result rather than a row
    // of zeros.
    EXPECT_TRUE(SorvRecording::flattenWaveform({whole}, 0, 96).empty());
    EXPECT_TRUE(SorvRecording::flattenWaveform({whole}, 960, 0).empty());
    EXPECT_TRUE(SorvRecording::flattenWaveform({}, 960, 96).empty());

    const auto out = SorvRecording::flattenWaveform({whole}, 960, 96);
    ASSERT_EQ(out.size(), 96u);
    // Each bucket takes the stroke under its centre. Bucket 9 gives 9.5 / 96 × 10 = 0.99, stroke
    // 0; bucket 10 gives 1.09, stroke 1; bucket 95 gives 9.95, the last stroke.
    for (int b = 0; b < 96; ++b)
        EXPECT_EQ(out[b], whole.strokes[static_cast<std::size_t>((b + 0.5) / 96 * 10)].amplitude) << b;

    // A layer starting before the sketch covers only the bucket centres it reaches, and the
    // loudest stroke wins where layers overlap.
    WaveformLayer early;
    early.startSample = -100;
    early.lengthSamples = 200; // frames -100 … 99 of a 1000-frame sketch, 10 buckets
    early.strokes = {{0.2f}, {0.9f}};
    WaveformLayer late;
    late.startSample = 0;
    late.lengthSamples = 1000;
    late.strokes = {{0.5f}};
    WaveformLayer silent; // skipped: no strokes
    silent.lengthSamples = 1000;
    // Buckets are 100 frames wide with centres at 50, 150 and so on. Frame 50 lies 150 frames into
    // the early layer's 200, so 150 / 200 × 2 = 1.5 picks its second stroke, 0.9, which beats 0.5.
    // Frame 150 is past that layer's end, leaving 0.5 from there on.
    EXPECT_EQ(SorvRecording::flattenWaveform({early, late, silent}, 1000, 10),
              (std::vector<float>{0.9f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}));
    // Buckets that no layer reaches are 0, and the row keeps its full length.
    EXPECT_EQ(SorvRecording::flattenWaveform({early}, 1000, 10), (std::vector<float>{0.9f, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    WaveformLayer far; // far outside the sketch: no overflow, no contribution
    // Half the largest value still leaves room to add the layer's length without overflow.
    far.startSample = std::numeric_limits<std::int64_t>::max() / 2;
    far.lengthSamples = 10;
    far.strokes = {{1.0f}};
    // Layers that all miss the sketch give zeros, unlike an empty list of layers, which gives an
    // empty result.
    EXPECT_EQ(SorvRecording::flattenWaveform({far}, 1000, 4), (std::vector<float>(4, 0.0f)));
}

TEST(SketchModel, NormalizedStrokes)
{
    struct Case {
        std::vector<float> in;
        std::vector<float> amplitudes;
        float peak;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Negative and non-finite inputs become 0 and don't count towards the peak: in the first row
    // the peak is 0.5, not 1, and 0.25 / 0.5 = 0.5. When the peak is 0 the strokes stay 0 instead
    // of becoming 0 / 0.
    const Case cases[] = {
        {{-1.0f, nan, 0.5f, 0.25f}, {0, 0, 1, 0.5f}, 0.5f},
        {{0, 0}, {0, 0}, 0.0f},
        {{}, {}, 0.0f},
        {{inf, -inf, 2.0f}, {0, 0, 1}, 2.0f},
    };
    for (const Case& c : cases) {
        auto [strokes, peak] = WaveformStroke::normalized(c.in);
        std::vector<float> amplitudes;
        for (const auto& s : strokes)
            amplitudes.push_back(s.amplitude);
        // Exact comparison works because the expected quotients, 0.5 and 1, have exact float
        // forms.
        EXPECT_EQ(amplitudes, c.amplitudes);
        EXPECT_EQ(peak, c.peak);
    }
}

} // namespace
} // namespace sorv
