// Reading what can be read of a damaged JSON object: each member on its own, so a value that
// can't be read costs only its key (or is kept as its raw text when it ends where a member ends),
// and the scan finds where each member ends through strings, escapes and nesting of any depth.
#include "platform/files/json_salvage.h"

#include "platform/files/json_raw_text.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace sorv {
namespace {

TEST(JsonSalvage, EachMemberIsReadOnItsOwn)
{
    struct Case {
        const char* name;
        std::string text;
        const char* kept; // the object of the members read, as JSON text
        std::vector<std::pair<std::string, std::string>> raw; // values that aren't JSON, kept as text
        std::vector<std::string> dropped;
    };
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    const Case cases[] = {
        {"sound text", R"({"a":1,"b":[2,{"c":"}"}]})", R"({"a":1,"b":[2,{"c":"}"}]})", {}, {}},
        {"NaN and a number beyond any double",
         R"({"a": NaN ,"b":1e400,"c":3})",
         R"({"c":3})",
         {{"a", "NaN"}, {"b", "1e400"}},
         {}},
        {"nesting too deep for the whole file, under one key",
         R"({"a":)" + deep + R"(,"b":true})",
         R"({"b":true})",
         {{"a", deep}},
         {}},
        {"separators inside strings and escapes",
         R"({"a":"x,\"}],{y","b":2})",
         R"({"a":"x,\"}],{y","b":2})",
         {},
         {}},
        {"cut short inside a value", R"({"a":1,"b":[1,2,)", R"({"a":1})", {}, {"b"}},
        {"cut short inside a string", R"({"a":1,"b":"open)", R"({"a":1})", {}, {"b"}},
        {"cut short after a value that isn't JSON", R"({"a":1,"b":NaN)", R"({"a":1})", {}, {"b"}},
        {"a member without its colon", R"({"a" 1,"b":2})", R"({"b":2})", {}, {"a"}},
        {"a member without a key", R"({"a":1,7:2,"b":3})", R"({"a":1,"b":3})", {}, {"7:2"}},
        {"two values where one belongs", R"({"a":1 2,"b":3})", R"({"b":3})", {{"a", "1 2"}}, {}},
        {"a trailing comma and trailing junk", R"( {"a":1,} junk)", R"({"a":1})", {}, {}},
        {"a stray closer at the top", R"({"a":[1]],"b":2})", R"({"b":2})", {{"a", "[1]]"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto salvaged = salvageJsonObject(c.text);
        ASSERT_TRUE(salvaged);
        Json read = Json::object();
        std::vector<std::pair<std::string, std::string>> raw;
        for (auto it = salvaged->object.begin(); it != salvaged->object.end(); ++it) {
            if (const auto text = rawJsonText(it.value()))
                raw.emplace_back(it.key(), std::string(*text));
            else
                read[it.key()] = it.value();
        }
        EXPECT_EQ(read, Json::parse(c.kept));
        EXPECT_EQ(raw, c.raw);
        EXPECT_EQ(salvaged->dropped, c.dropped);
        EXPECT_FALSE(salvaged->utf8Repaired);
    }
    for (const char* none : {"", "  ", "[{\"a\":1}]", "null", "\"{\""})
        EXPECT_FALSE(salvageJsonObject(none)) << none;
}

TEST(JsonSalvage, BytesThatAreNotUtf8BecomeTheirLatin1Characters)
{
    struct Case {
        std::string in;
        std::string out; // empty: well-formed, nothing to repair
    };
    const Case cases[] = {
        {"plain \xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", ""},
        {"\xff\xfe", "\xc3\xbf\xc3\xbe"},
        {"cut \xe2\x82", "cut \xc3\xa2\xc2\x82"},
        {"overlong \xc0\xaf", "overlong \xc3\x80\xc2\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \xc3\xad\xc2\xa0\xc2\x80"},
        {"beyond U+10FFFF \xf4\x90\x80\x80", "beyond U+10FFFF \xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
    };
    for (const Case& c : cases) {
        const auto repaired = latin1ForMalformedUtf8(c.in);
        if (c.out.empty()) {
            EXPECT_FALSE(repaired) << c.in;
            continue;
        }
        ASSERT_TRUE(repaired) << c.in;
        EXPECT_EQ(*repaired, c.out);
        // The repair is well-formed, and reading its characters as Latin-1 gives the bytes back.
        EXPECT_FALSE(latin1ForMalformedUtf8(*repaired));
        EXPECT_EQ(QString::fromStdString(*repaired).toLatin1().toStdString(), c.in);
    }
    const auto salvaged = salvageJsonObject("{\"name\":\"Riff \xff\"}");
    ASSERT_TRUE(salvaged);
    EXPECT_TRUE(salvaged->utf8Repaired);
    EXPECT_EQ(salvaged->object["name"], "Riff \xc3\xbf");
}

} // namespace
} // namespace sorv
