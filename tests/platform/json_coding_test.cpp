/*
 * Pins down the JSON text the program writes and what its decoders accept back. The encoding tests
 * go through one helper that reports a failed encode, and compare exact strings, so a change in
 * number form, key order or escaping shows up. The decoding tests expect a JsonDecodeError for a
 * wrong type or an out-of-range number instead of a converted value. The last test carries unknown
 * keys from a read object into a newly written one.
 */
#include "platform/files/json_coding.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <limits>

namespace sorv {
namespace {

// Uses EXPECT because a fatal ASSERT can't return from a function with a result. A failed encode
// is reported here and gives empty text, so the caller's comparison runs on without touching a
// missing value.
std::string encoded(const Json& value, JsonStyle style = {})
{
    auto text = encodeJson(value, style);
    EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.error().describe());
    return text.ok() ? *text : std::string();
}

TEST(JsonCoding, FloatsInShortestRoundTripForm)
{
    struct Case {
        float value;
        const char* text;
    };
    // The hard rows are the edges: 0.33333334 needs eight digits to come back as the same float,
    // 16777216 is 2^24 and stays in plain digits, and 3.4028235e38 is the largest finite float.
    const Case cases[] = {
        {0.1f, "0.1"},
        {1.0f, "1"},
        {-0.5f, "-0.5"},
        {0.0f, "0"},
        {1e-7f, "1e-07"},
        {16777216.0f, "16777216"},
        {3.4028235e38f, "3.4028235e+38"},
        {0.33333334f, "0.33333334"},
    };
    for (const Case& c : cases) {
        const std::string text = encoded(jsonFloat(c.value));
        EXPECT_EQ(text, c.text);
        // Reading the text back as a 32-bit float gives the same float.
        EXPECT_EQ(static_cast<float>(std::stod(text)), c.value) << text;
    }
    EXPECT_EQ(encoded(jsonDouble(0.1)), "0.1");
    EXPECT_EQ(encoded(jsonDouble(44100.0)), "44100");
    // Stays in plain digits although 7e+08 would be shorter; 1e16 below does take an exponent.
    EXPECT_EQ(encoded(jsonDouble(700000000.0)), "700000000");
    EXPECT_EQ(encoded(jsonDouble(-0.00025)), "-0.00025");
    EXPECT_EQ(encoded(jsonDouble(1e16)), "1e+16");
    EXPECT_EQ(encoded(jsonDouble(5e-324)), "5e-324");
    EXPECT_EQ(encoded(jsonDouble(0.1f)), "0.10000000149011612"); // a float passed as a double stays a double
}

TEST(JsonCoding, CompactOrderedOutputAndEscapes)
{
    // zeta goes in before alpha, so output sorted by key would fail the comparison.
    Json obj = Json::object();
    obj["zeta"] = 1;
    obj["alpha"] = Json::array({true, false, nullptr});
    obj["path"] = "a/b \"q\"\n";
    obj["nested"] = Json::object({{"k", -3}});
    // By default a slash is written with a backslash before it; the pretty case below turns that
    // off and also expects a space on both sides of each colon.
    EXPECT_EQ(encoded(obj), R"({"zeta":1,"alpha":[true,false,null],"path":"a\/b \"q\"\n","nested":{"k":-3}})");
    EXPECT_EQ(encoded(obj, {.pretty = true, .escapeSlashes = false}),
              "{\n  \"zeta\" : 1,\n  \"alpha\" : [\n    true,\n    false,\n    null\n  ],\n"
              "  \"path\" : \"a/b \\\"q\\\"\\n\",\n  \"nested\" : {\n    \"k\" : -3\n  }\n}");
    EXPECT_EQ(encoded(Json::array()), "[]");
}

TEST(JsonCoding, NonFiniteNumbersFailTheWholeEncodeAndWriteNothing)
{
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    test::TempDir dir;
    for (double v : bad) {
        // The bad number sits in an object inside an array, beside good values, so a check of the
        // top level alone would miss it.
        Json deep = Json::object({{"ok", 1}, {"list", Json::array({1.5, Json::object({{"x", v}})})}});
        EXPECT_FALSE(encodeJson(deep).ok());
        EXPECT_FALSE(encodeJson(jsonFloat(static_cast<float>(v))).ok());
        FileStatus s = writeJsonFile(dir.file("out.json"), deep);
        EXPECT_FALSE(s.ok());
    }
    // Hidden entries count too, so a temporary file left behind by a refused write would also fail
    // this.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    ASSERT_TRUE(writeJsonFile(dir.file("out.json"), Json::object({{"a", 1}})).ok());
    EXPECT_EQ(test::readFile(dir.file("out.json")), R"({"a":1})");
}

TEST(JsonCoding, UuidsDatesAndBase64)
{
    const QUuid id = QUuid::fromString(QStringLiteral("6f1c2a3b-0d4e-4f50-8a6b-7c8d9e0f1a2b"));
    EXPECT_EQ(encoded(jsonUuid(id)), R"("6F1C2A3B-0D4E-4F50-8A6B-7C8D9E0F1A2B")");
    EXPECT_EQ(decodeUuid(jsonUuid(id), "id"), id);
    EXPECT_EQ(decodeUuid(Json("6f1c2a3b-0d4e-4f50-8a6b-7c8d9e0f1a2b"), "id"), id);
    // In order: braces, no hyphens, one digit short, a G that isn't hexadecimal, a plus in a
    // hyphen's place, and empty text.
    for (const char* bad : {"{6F1C2A3B-0D4E-4F50-8A6B-7C8D9E0F1A2B}", "6F1C2A3B0D4E4F508A6B7C8D9E0F1A2B",
                            "6F1C2A3B-0D4E-4F50-8A6B-7C8D9E0F1A2", "6F1C2A3B-0D4E-4F50-8A6B-7C8D9E0F1A2G",
                            "6F1C2A3B-0D4E-4F50+8A6B-7C8D9E0F1A2B", ""})
        EXPECT_THROW(decodeUuid(Json(bad), "id"), JsonDecodeError) << bad;

    // 2001-01-01 00:00:00 UTC is 0; one day and a half second later is 86400.5.
    const Date d = Date::fromQDateTime(QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), Qt::UTC));
    EXPECT_EQ(d.seconds, 86400.5);
    EXPECT_EQ(encoded(jsonDate(d)), "86400.5");
    EXPECT_EQ(d.toQDateTime().toUTC(), QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), Qt::UTC));

    // The length is given because the first byte is zero; without it the array would end there and
    // be empty. The bytes 00 ff 10 become AP8Q, and 3f 3e become Pz4 with one pad character.
    const QByteArray bytes("\x00\xff\x10?>", 5);
    EXPECT_EQ(encoded(jsonBase64(bytes)), R"("AP8QPz4=")");
    EXPECT_EQ(decodeBase64(jsonBase64(bytes), "state"), bytes);
    // A character outside the alphabet is an error; skipping it would give back different bytes
    // without a word.
    EXPECT_THROW(decodeBase64(Json("AP8Q*z4="), "state"), JsonDecodeError);
}

TEST(JsonCoding, DecodersAreStrictAboutTypes)
{
    EXPECT_EQ(decodeInt64(Json(5), "n"), 5);
    EXPECT_EQ(decodeInt64(Json(5.0), "n"), 5);
    // This is -(2^53 + 1), which a double can't hold, so a decoder going through double would be
    // off by one.
    EXPECT_EQ(decodeInt64(Json(-9007199254740993LL), "n"), -9007199254740993LL);
    EXPECT_THROW(decodeInt64(Json(5.5), "n"), JsonDecodeError);
    EXPECT_THROW(decodeInt64(Json("5"), "n"), JsonDecodeError);
    // 2^64 - 1 would turn into -1 if it were simply cast to a signed 64-bit integer.
    EXPECT_THROW(decodeInt64(Json(18446744073709551615ULL), "n"), JsonDecodeError);
    EXPECT_THROW(decodeInt64(Json(1e19), "n"), JsonDecodeError);
    EXPECT_EQ(decodeDouble(Json(3), "x"), 3.0);
    EXPECT_THROW(decodeDouble(Json(true), "x"), JsonDecodeError);
    EXPECT_EQ(decodeFloat(Json(0.1), "x"), 0.1f);
    // 1e39 is a fine double but lies beyond the largest float, about 3.4e38, so narrowing must be
    // refused.
    EXPECT_THROW(decodeFloat(Json(1e39), "x"), JsonDecodeError);
    EXPECT_THROW(decodeBool(Json(1), "b"), JsonDecodeError);
    EXPECT_THROW(decodeString(Json(1), "s"), JsonDecodeError);
    EXPECT_THROW(decodeFloatArray(Json::array({1, "2"}), "w"), JsonDecodeError);

    const Json obj = Json::parse(R"({"a":null,"b":2})");
    // A null value counts as absent: the optional lookup gives nullptr for it as for a missing
    // key, and the required one throws.
    EXPECT_EQ(optionalField(obj, "a"), nullptr);
    EXPECT_EQ(optionalField(obj, "missing"), nullptr);
    EXPECT_EQ(requiredField(obj, "b"), 2);
    EXPECT_THROW(requiredField(obj, "a"), JsonDecodeError);
    EXPECT_FALSE(parseJson("{\"a\":").ok());
    // 1e400 is well-formed JSON but overflows a double, and the parse fails instead of giving
    // infinity.
    EXPECT_FALSE(parseJson("[1e400]").ok());
}

TEST(JsonCoding, IntegersHoldToTheRangeOfTheirType)
{
    struct Case {
        const char* json;
        bool fitsInt;
        bool fitsByte;
    };
    // The rows sit on both sides of each bound: 255 and 256 for the byte, 2147483647 and
    // 2147483648 for int, and the same at the negative end. -1 must not wrap to 255.
    const Case cases[] = {
        {"0", true, true},
        {"255", true, true},
        {"256", true, false},
        {"-1", true, false},
        {"2147483647", true, false},
        {"2147483648", false, false},
        {"-2147483648", true, false},
        {"-2147483649", false, false},
        {"1.5", false, false},
    };
    for (const Case& c : cases) {
        const Json value = Json::parse(c.json);
        if (c.fitsInt)
            EXPECT_EQ(decodeInteger<int>(value, "n"), value.get<std::int64_t>()) << c.json;
        else
            EXPECT_THROW(decodeInteger<int>(value, "n"), JsonDecodeError) << c.json;
        if (c.fitsByte)
            EXPECT_EQ(decodeInteger<std::uint8_t>(value, "n"), value.get<std::int64_t>()) << c.json;
        else
            EXPECT_THROW(decodeInteger<std::uint8_t>(value, "n"), JsonDecodeError) << c.json;
    }
}

TEST(JsonCoding, AFormatKeepsTheKeysItDoesNotKnowAsTheyStood)
{
    constexpr std::string_view known[] = {"a", "b"};
    const Json read = Json::parse(R"({"z":[1,{"y":2}],"a":1,"m":null,"b":2})");
    Json kept;
    // Leaves z and m in kept, the null included, since a and b are known.
    copyUnknownFields(read, kept, known);
    Json written = Json::object();
    written["a"] = 3;
    copyUnknownFields(kept, written, known);
    // b was known but never written again, so it stays gone; a keeps its new value 3, and the
    // unknown keys follow it in the order they were read.
    EXPECT_EQ(encoded(written), R"({"a":3,"z":[1,{"y":2}],"m":null})");
}

} // namespace
} // namespace sorv
