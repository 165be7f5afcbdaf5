/*
 * Derives what a feed post needs from plain strings: grapheme counts, facets, tags, MIME types,
 * cleaned text and page links. Qt strings index UTF-16 units while facets carry UTF-8 byte
 * offsets, so positions are found in the first and converted by makeFacet. facets and tags share
 * forEachTag, which keeps their idea of a tag the same.
 */
#include "social/qx_social_richtext.h"

#include "social/qx_social_config.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace sorv::QXSocial {
namespace {

struct Facet {
    qsizetype byteStart;
    qsizetype byteEnd;
    QJsonObject feature;
};

qsizetype utf8Length(QStringView text)
{
    return text.toUtf8().size();
}

// Takes a range in UTF-16 units and measures the text before it and inside it in UTF-8. In "é #a"
// the tag starts at unit 2 with length 2; "é" takes two bytes, so the facet covers bytes 3 to 5,
// end exclusive.
Facet makeFacet(const QString& text, qsizetype start, qsizetype length, QJsonObject feature)
{
    const qsizetype s = utf8Length(QStringView(text).left(start));
    return {s, s + utf8Length(QStringView(text).mid(start, length)), std::move(feature)};
}

const QRegularExpression& tagPattern()
{
    static const QRegularExpression pattern(QStringLiteral("#[\\p{L}\\p{N}_]+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Calls found(start, length) for every counted "#tag" match, in order.
template <class F>
void forEachTag(const QString& text, F found)
{
    auto it = tagPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedStart();
        // The pattern also matches inside words, so "a#b" and the second "#" of "##b" are turned
        // away here.
        if (start > 0 && !text.at(start - 1).isSpace())
            continue;
        found(start, m.capturedLength());
    }
}

} // namespace

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString leftGraphemes(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Holds the last boundary reached, so a text with fewer clusters than count comes back whole
    // and a count of zero gives an empty string.
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
    }
    return text.left(end);
}

QJsonArray facets(const QString& text, const QList<std::pair<QString, QString>>& links)
{
    std::vector<Facet> all;
    forEachTag(text, [&](qsizetype start, qsizetype length) {
        all.push_back(makeFacet(text, start, length,
                                {{QStringLiteral("$type"), QStringLiteral("app.bsky.richtext.facet#tag")},
                                 {QStringLiteral("tag"), text.mid(start + 1, length - 1)}}));
    });
    for (const auto& [needle, target] : links) {
        const qsizetype at = text.indexOf(needle);
        // indexOf finds an empty needle at 0, so the position alone would let a zero-length link
        // through.
        if (at < 0 || needle.isEmpty())
            continue;
        all.push_back(makeFacet(text, at, needle.size(),
                                {{QStringLiteral("$type"), QStringLiteral("app.bsky.richtext.facet#link")},
                                 {QStringLiteral("uri"), target}}));
    }
    // Stability matters: tags were pushed first, and equal starts must keep that order.
    std::stable_sort(all.begin(), all.end(), [](const Facet& a, const Facet& b) { return a.byteStart < b.byteStart; });
    QJsonArray out;
    for (const Facet& f : all) {
        out.append(QJsonObject{
            {QStringLiteral("index"),
             QJsonObject{{QStringLiteral("byteStart"), qint64(f.byteStart)},
                         {QStringLiteral("byteEnd"), qint64(f.byteEnd)}}},
            {QStringLiteral("features"), QJsonArray{f.feature}},
        });
    }
    return out;
}

QStringList tags(const QString& text)
{
    QStringList out;
    forEachTag(text, [&](qsizetype start, qsizetype length) { out.append(text.mid(start + 1, length - 1)); });
    return out;
}

QString mimeType(const QString& filePath)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("heic"), QStringLiteral("image/heic")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("wav"), QStringLiteral("audio/wav")},
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
        {QStringLiteral("glb"), QStringLiteral("model/gltf-binary")},
        {QStringLiteral("usdz"), QStringLiteral("model/vnd.usdz+zip")},
    };
    // The path extension: what follows the last "." of the file name, when the name has more
    // than the dot (".m4a" alone is a hidden file without extension).
    const QString name = QFileInfo(filePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers both no dot (-1) and a leading dot (0). A name ending in a dot gets past this with an
    // empty extension and takes the table's default.
    if (dot <= 0)
        return QStringLiteral("application/octet-stream");
    return table.value(name.mid(dot + 1).toLower(), QStringLiteral("application/octet-stream"));
}

QString printableText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Ordinary characters, plain spaces included, pass unchanged. A control character that
        // counts as white space adds a space only if the output does not already end in one, so
        // "a\r\n\tb" becomes "a b".
        if (c.category() != QChar::Other_Control)
            out += c;
        else if (c.isSpace() && !out.endsWith(QLatin1Char(' ')))
            out += QLatin1Char(' ');
    }
    return out.trimmed();
}

QString dropPageURL(const QString& uri)
{
    const QString origin = site();
    if (origin.isEmpty())
        return {};
    QByteArray encoded;
    for (const char c : uri.toUtf8()) {
        // char may be signed, so bytes above 127 could turn negative and spoil the range tests and
        // the hex number.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            encoded.append(c);
        } else {
            encoded.append('%');
            encoded.append(QByteArray::number(u, 16).rightJustified(2, '0').toUpper());
        }
    }
    return origin + QStringLiteral("/drop/?at=") + QString::fromLatin1(encoded);
}

QString postWebURL(const QString& postURI, const QString& handle)
{
    const QStringList segments = postURI.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return config().webAppOrigin + QStringLiteral("/profile/") + handle + QStringLiteral("/post/") +
        (segments.isEmpty() ? QString() : segments.last());
}

} // namespace sorv::QXSocial
