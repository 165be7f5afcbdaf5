// Every reader of a JSON file refuses text nested far deeper than any real file, instead of
// recursing until the stack runs out.
#include "audio/fx_chain_state.h"
#include "audio/midi/sorv_midi.h"
#include "audio/shared_fx_patch.h"
#include "store/model/sorv_recording.h"
#include "store/sketches/take_saver.h"
#include "suite/suite_entry.h"
#include "suite/suite_item.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace sorv {
namespace {

// Deep enough to overflow a recursive parser's stack many times over.
constexpr int kHostileDepth = 100000;

std::string deepArrays(int depth)
{
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// The deep value sits under a key each format knows, so a reader that looked only at its own
// keys would still meet it.
std::string deepUnder(const char* key, int depth)
{
    std::string text = std::string("{\"") + key + "\":";
    for (int i = 0; i < depth; ++i)
        text += "{\"a\":";
    text += "1";
    text.append(static_cast<std::size_t>(depth) + 1, '}');
    return text;
}

struct Decoder {
    const char* name;
    const char* key; // a key of the format's top level
    std::function<bool(std::string_view)> accepts;
};

template <class R>
bool ok(const R& result)
{
    return static_cast<bool>(result);
}

const std::vector<Decoder>& decoders()
{
    static const std::vector<Decoder> all = {
        {"meta.json", "layerSnapshots", [](std::string_view t) { return ok(SorvRecording::decode(t)); }},
        {"lost-take.json", "label", [](std::string_view t) { return ok(TakeSaver::Lost::decode(t)); }},
        {"registry.json", "name",
         [](std::string_view t) { return ok(decodeRegistry(QByteArray(t.data(), qsizetype(t.size())))); }},
        {"effect chain state", "slots", [](std::string_view t) { return ok(decodeFXChainState(t)); }},
        {"shared effect patch", "chain", [](std::string_view t) { return ok(decodeSharedFXPatch(t)); }},
        {"MIDI map", "record", [](std::string_view t) { return ok(SorvMIDI::decodeMap(t)); }},
        {"suite.json", "name", [](std::string_view t) { return ok(SuiteItem::decode(t)); }},
    };
    return all;
}

TEST(DeepJson, EveryDecoderRefusesHostileNesting)
{
    for (const Decoder& d : decoders()) {
        SCOPED_TRACE(d.name);
        EXPECT_FALSE(d.accepts(deepArrays(kHostileDepth)));
        EXPECT_FALSE(d.accepts(deepUnder(d.key, kHostileDepth)));
    }
}

TEST(DeepJson, ParseSaysWhyAndKeepsTheLimitExact)
{
    auto refused = parseJson(deepArrays(kHostileDepth));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().describe().find("nested deeper than 256"), std::string::npos);

    EXPECT_TRUE(parseJson(deepArrays(kMaxJsonDepth)));
    EXPECT_FALSE(parseJson(deepArrays(kMaxJsonDepth + 1)));
}

TEST(DeepJson, DepthScanSkipsStrings)
{
    struct Case {
        const char* text;
        int limit;
        bool deeper;
    };
    const Case cases[] = {
        {R"([[1]])", 2, false},         {R"([[[1]]])", 2, true},
        {R"({"a":{"b":[]}})", 2, true}, {R"(["[[[[", "{{{{"])", 1, false},
        {R"(["\"[[[["])", 1, false}, // an escaped quote doesn't end the string
        {R"(["\\", [[1]]])", 2, true}, // an escaped backslash does not swallow the closing quote
        {R"([]]]]][[1]])", 2, false}, // stray closers can't lower the count below zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonNestsDeeperThan(c.text, c.limit), c.deeper) << c.text;
}

} // namespace
} // namespace sorv
