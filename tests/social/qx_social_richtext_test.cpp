// Facets, graphemes, MIME types, link builders and the failure texts.
#include "social/qx_social_drop.h"
#include "social/qx_social_failure.h"
#include "social/qx_social_richtext.h"
#include "social_fakes.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;
using QXSocial::Failure;

namespace {

// "tag:name@start-end" or "link:uri@start-end" for each facet, in order.
QStringList describe(const QJsonArray& facets)
{
    QStringList out;
    for (const QJsonValue& v : facets) {
        const QJsonObject f = v.toObject();
        // QJsonObject lists its keys in sorted order, so this comparison doesn't depend on the
        // order of insertion. It also rejects a facet with an extra key.
        EXPECT_EQ(f.keys(), (QStringList{"features", "index"}));
        const QJsonArray features = f.value("features").toArray();
        // Only the first feature is described below, so a second one would go unnoticed without
        // this check.
        EXPECT_EQ(features.size(), 1);
        const QJsonObject feature = features.at(0).toObject();
        const QJsonObject index = f.value("index").toObject();
        const QString where =
            QStringLiteral("@%1-%2").arg(index.value("byteStart").toInteger()).arg(index.value("byteEnd").toInteger());
        // A feature of another type turns into "?", which matches no expected entry and so fails
        // the table comparison.
        if (feature.value("$type") == QLatin1String("app.bsky.richtext.facet#tag"))
            out.append("tag:" + feature.value("tag").toString() + where);
        else if (feature.value("$type") == QLatin1String("app.bsky.richtext.facet#link"))
            out.append("link:" + feature.value("uri").toString() + where);
        else
            out.append("?");
    }
    return out;
}

} // namespace

// Offsets count UTF-8 bytes, not QChars, and the end is exclusive. In "é #x" the é takes bytes 0
// and 1 and the space byte 2, so the tag runs from its # at 3 up to 5.
TEST(QXSocialFacets, Table)
{
    struct Case {
        QString text;
        QList<std::pair<QString, QString>> links;
        QStringList expected;
    };
    // A # opens a tag at the start of the text or after whitespace, the no-break space included.
    // In "a#b # #! #ok" the first # follows a letter, the next two have no word character after
    // them, and only the one at byte 9 counts. In the 日本 row two three-byte characters and a space
    // put the # at 7, and three more such characters end the tag at 17.
    const std::vector<Case> cases = {
        {"é #x", {}, {"tag:x@3-5"}},
        {"a#b # #! #ok", {}, {"tag:ok@9-12"}},
        {"#über_2, then", {}, {"tag:über_2@0-8"}},
        {"日本 #日本語\n#z", {}, {"tag:日本語@7-17", "tag:z@18-20"}},
        {"x\u00a0#nb", {}, {"tag:nb@3-6"}},
        {"see site.test/drop", {{"site.test/drop", "https://l"}}, {"link:https://l@4-18"}},
        {"nothing here", {{"absent", "https://l"}}, {}},
        // A tag and a link starting at the same byte: the tag first.
        {"#site.test/drop", {{"#site.test/drop", "https://l"}}, {"tag:site@0-5", "link:https://l@0-15"}},
        // The first occurrence of the needle counts, even inside the caption.
        {"a.test/drop b\n\n#pellimar · a.test/drop",
         {{"a.test/drop", "https://p"}},
         {"link:https://p@0-11", "tag:pellimar@15-24"}},
        {"🎸 #riff", {}, {"tag:riff@5-10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(describe(QXSocial::facets(c.text, c.links)), c.expected);
    }
}

TEST(QXSocialText, GraphemesCountUserPerceivedCharacters)
{
    EXPECT_EQ(QXSocial::graphemeCount("abc"), 3);
    // A letter and its combining accent are two QChars but one grapheme.
    EXPECT_EQ(QXSocial::graphemeCount(QString::fromUtf8("e\u0301")), 1);
    // Three emoji held together by two zero-width joiners: eight UTF-16 units, still one grapheme.
    EXPECT_EQ(QXSocial::graphemeCount(QString::fromUtf8("👩‍👩‍👧")), 1);
    // The skin tone is a code point of its own, so a cut by code points would lose it.
    EXPECT_EQ(QXSocial::leftGraphemes(QString::fromUtf8("👍🏽x"), 1), QString::fromUtf8("👍🏽"));
    // A limit beyond the end returns the whole text.
    EXPECT_EQ(QXSocial::leftGraphemes("ab", 5), "ab");
}

TEST(QXSocialText, MimeTypes)
{
    // The extension is matched without regard to case and is taken from the last path component
    // only, so the ".jpg" of a folder doesn't count. Unknown and absent extensions share the
    // octet-stream fallback.
    const std::vector<std::pair<QString, QString>> cases = {
        {"/t/a.jpg", "image/jpeg"},
        {"/t/a.JPEG", "image/jpeg"},
        {"/t/a.png", "image/png"},
        {"/t/a.webp", "image/webp"},
        {"/t/a.heic", "image/heic"},
        {"/t/a.gif", "image/gif"},
        {"/t/a.m4a", "audio/mp4"},
        {"/t/a.wav", "audio/wav"},
        {"/t/a.mp3", "audio/mpeg"},
        {"/t/a.mp4", "video/mp4"},
        {"/t/Take.MOV", "video/quicktime"},
        {"/t/a.glb", "model/gltf-binary"},
        {"/t/a.usdz", "model/vnd.usdz+zip"},
        {"/t/noext", "application/octet-stream"},
        {"/t/a.txt", "application/octet-stream"},
        {"/t/dir.jpg/file", "application/octet-stream"},
    };
    for (const auto& [path, mime] : cases)
        EXPECT_EQ(QXSocial::mimeType(path), mime) << path.toStdString();
}

TEST(QXSocialText, LinkBuilders)
{
    MemoryKeychain keychain;
    // The builders take their hosts and the collection prefix from the configuration, which this
    // scope replaces with fakeNetworkConfig(). No transport is needed, since nothing is sent.
    SocialTestScope scope(nullptr, &keychain);
    // The query value also escapes "-", ".", "_", which a URL would allow unescaped.
    EXPECT_EQ(
        QXSocial::dropPageURL("at://did:plc:ab-c/test.sorv.social.drop/3k_x.y"),
        "https://site.fake.test/drop/?at=at%3A%2F%2Fdid%3Aplc%3Aab%2Dc%2Ftest%2Esorv%2Esocial%2Edrop%2F3k%5Fx%2Ey");
    EXPECT_EQ(QXSocial::postWebURL("at://did:plc:a/app.bsky.feed.post/3kabc", "ann.test"),
              "https://web.fake.test/profile/ann.test/post/3kabc");
    // Trailing slashes are skipped, so the record key is the last component that isn't empty.
    EXPECT_EQ(QXSocial::postWebURL("at://did:plc:a/app.bsky.feed.post/3kabc//", "ann.test"),
              "https://web.fake.test/profile/ann.test/post/3kabc");
    // With no component left the key is empty and the link ends at "post/".
    EXPECT_EQ(QXSocial::postWebURL("///", "ann.test"), "https://web.fake.test/profile/ann.test/post/");
    EXPECT_EQ(QXSocial::linkText(), "site.fake.test/drop");
    EXPECT_EQ(QXSocial::dropCollection(), "test.sorv.social.drop");
}

TEST(QXSocialText, Kinds)
{
    const std::vector<std::tuple<QXSocial::Kind, QString, QString>> cases = {
        {QXSocial::Kind::audio, "audio", "sound"},      {QXSocial::Kind::image, "image", "picture"},
        {QXSocial::Kind::video, "video", "video"},      {QXSocial::Kind::stereo, "stereo", "3D · stereo"},
        {QXSocial::Kind::depth, "depth", "3D · depth"}, {QXSocial::Kind::model, "model", "3D · model"},
    };
    for (const auto& [kind, raw, word] : cases) {
        EXPECT_EQ(QXSocial::rawValue(kind), raw);
        EXPECT_EQ(QXSocial::kindWord(kind), word);
        EXPECT_EQ(QXSocial::kindFromRaw(raw), kind);
    }
    // Unlike the file extensions above, raw kinds are matched with their exact case.
    EXPECT_EQ(QXSocial::kindFromRaw("Audio"), std::nullopt);
}

TEST(QXSocialFailure, TextsAndShortLabels)
{
    // The size is divided by 1000 and cut, not rounded: 1'234'567 bytes read as 1234 kB, and
    // 1'000'001 as 1000 kB. A server's own text is passed on whole as the description, but its
    // label stops at 28 characters.
    const std::vector<std::tuple<Failure, QString, QString>> cases = {
        {Failure::previewTooBig(1'234'567), "preview is 1234 kB — bluesky embeds it, keep it under 1 MB", "too big"},
        {Failure::previewTooBig(1'000'001), "preview is 1000 kB — bluesky embeds it, keep it under 1 MB", "too big"},
        {Failure::server("short"), "short", "short"},
        {Failure::server(QString(40, 'm')), QString(40, 'm'), QString(28, 'm')},
        {Failure::notSignedIn(), "sign in to bluesky first", "sign in"},
        {Failure::badCredentials(), "handle or app password rejected", "bad login"},
        {Failure::offline(), "no connection", "offline"},
    };
    for (const auto& [failure, text, label] : cases) {
        EXPECT_EQ(failure.errorDescription(), text);
        EXPECT_EQ(failure.shortLabel(), label);
        EXPECT_EQ(QString::fromUtf8(failure.what()), text);
    }
}

TEST(RichText, PrintableTextKeepsTerminalControlsOut)
{
    // What a server sends back is printed by the command-line tool: no escape reaches the terminal.
    EXPECT_EQ(QXSocial::printableText("at://did:plc:a/\x1b]0;owned\x07x\x1b[2J"), "at://did:plc:a/]0;ownedx[2J");
    // A line break of two characters becomes one space, as the tab does, while DEL vanishes and
    // the outer spaces are trimmed.
    EXPECT_EQ(QXSocial::printableText(" two\r\nlines\tand\x7f "), "two lines and");
}
