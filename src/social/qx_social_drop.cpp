/*
 * Publishes a drop as two records: one in the drop collection that holds the uploaded files and
 * their details, and a feed post that links to it or shows its still. post() gets a session,
 * checks sizes and text, uploads the files, creates the drop record and then the feed post, which
 * may need the first record's address. Uploads and record creation share one Session by reference,
 * and a rejected token replaces it for all the steps that follow. If the feed post fails, the drop
 * record is taken back.
 */
#include "social/qx_social_drop.h"

#include "platform/files/atomic_file.h"
#include "platform/files/regular_file.h"
#include "social/qx_social_client.h"
#include "social/qx_social_config.h"
#include "social/qx_social_richtext.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>

#include <array>

namespace sorv::QXSocial {
namespace {

struct KindInfo {
    Kind kind;
    // Written into published records as "kind" and read back by kindFromRaw(), so changing a value
    // would orphan the records that already use it.
    const char* raw;
    // Shown to people, and UTF-8 because of the "·" in some entries, so kindWord() can't read it
    // as Latin-1.
    const char* word;
};

constexpr std::array<KindInfo, 6> kinds{{
    {Kind::audio, "audio", "sound"},
    {Kind::image, "image", "picture"},
    {Kind::video, "video", "video"},
    {Kind::stereo, "stereo", "3D · stereo"},
    {Kind::depth, "depth", "3D · depth"},
    {Kind::model, "model", "3D · model"},
}};

const KindInfo& info(Kind kind)
{
    for (const KindInfo& k : kinds)
        if (k.kind == kind)
            return k;
    // A kind without a row is treated as audio, so a new Kind needs its own row and a larger array
    // size.
    return kinds[0];
}

// Media files are read without waiting and only when regular: a FIFO in their place would hold
// the post (and quitting, which waits for it) for ever.
std::optional<QByteArray> readAll(const QString& path)
{
    auto bytes = readWholeFile(path, kMaxMediaBytes);
    if (!bytes)
        return std::nullopt;
    return std::move(*bytes);
}

// The drop's files under their fields' names, in upload order.
std::array<std::pair<const char*, const std::optional<QString>*>, 6> filesOf(const Drop& drop)
{
    // The names become keys of the drop record. The pointers lead into `drop`, which must outlive
    // the returned array.
    return {{
        {"media", &drop.media},
        {"preview", &drop.preview},
        {"left", &drop.left},
        {"right", &drop.right},
        {"depth", &drop.depth},
        {"usdz", &drop.usdz},
    }};
}

// The feed post must fit the network's limits; checked before anything is uploaded so that a
// refused post never leaves a drop record or blobs behind.
void checkPostLimits(const QString& postText, int captionGraphemes)
{
    // Graphemes and bytes are limited separately, since one emoji is a single grapheme but several
    // UTF-8 bytes. The room is what the fixed part leaves: were the limit 300, a 320-grapheme post
    // with a 305-grapheme caption has 15 fixed, so the message says 285.
    const int total = graphemeCount(postText);
    if (total > kMaxPostGraphemes || postText.toUtf8().size() > kMaxPostBytes) {
        // What the family tag and the link leave of the post for the caption.
        const int room = std::max(0, kMaxPostGraphemes - (total - captionGraphemes));
        throw Failure::server(QStringLiteral("caption is too long — keep it to %1 characters").arg(room));
    }
    for (const QString& tag : tags(postText)) {
        if (graphemeCount(tag) > kMaxTagGraphemes)
            throw Failure::server(QStringLiteral("tag #%1 is too long — keep tags to %2 characters")
                                      .arg(leftGraphemes(tag, 12) + QStringLiteral("…"))
                                      .arg(kMaxTagGraphemes));
    }
}

// Runs an authenticated call; when the server rejects the access token (expired, revoked), signs
// in afresh from the stored credentials and runs it once more.
template <class F>
auto withFreshTokenRetry(Session& s, F call)
{
    try {
        return call(s);
    } catch (const Failure& f) {
        if (f.kind() != Failure::Case::badCredentials)
            throw;
        // checked() has already cleared the cached session, so this makes a new one. Assigning it
        // to `s` gives later steps the new token too, and `call` must use the session it is
        // passed, not a captured copy. A second rejection goes to the caller.
        s = session();
        return call(s);
    }
}

} // namespace

QString rawValue(Kind kind)
{
    return QString::fromLatin1(info(kind).raw);
}

std::optional<Kind> kindFromRaw(const QString& raw)
{
    for (const KindInfo& k : kinds)
        if (raw == QLatin1String(k.raw))
            return k.kind;
    return std::nullopt;
}

QString kindWord(Kind kind)
{
    return QString::fromUtf8(info(kind).word);
}

QString Posted::dropPageURL() const
{
    return QXSocial::dropPageURL(dropURI);
}
QString Posted::postWebURL() const
{
    return QXSocial::postWebURL(postURI, handle);
}

// post() leaves out a file it can't read, so a caller that wants to warn about one has to ask here
// first. The files are only opened, not read, and the first failure in upload order is returned.
std::optional<UnreadableFile> firstUnreadableFile(const Drop& drop)
{
    for (const auto& [field, path] : filesOf(drop)) {
        if (!path->has_value())
            continue;
        const FileResult<RegularFile> file = RegularFile::open(**path);
        if (!file)
            return UnreadableFile{**path, QString::fromStdString(file.error().describe())};
    }
    return std::nullopt;
}

QString timestamp()
{
    // Taken in UTC so that the text ends in "Z" and means the same moment in any time zone.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// A picture drop with no app and the caption "dawn" gives "a still of the canvas for a picture
// drop: dawn".
QString stillAltText(const Drop& drop)
{
    const QString caption = drop.text.trimmed();
    return QStringLiteral("a still of ") + (drop.app.isEmpty() ? QStringLiteral("the") : drop.app + QStringLiteral("'s")) +
        QStringLiteral(" canvas for a ") + kindWord(drop.kind) + QStringLiteral(" drop") +
        (caption.isEmpty() ? QString() : QStringLiteral(": ") + caption);
}

Posted post(const Drop& drop)
{
    // Comes first so that a user who isn't signed in is told so before any file is opened.
    Session s = session();

    // The still has a limit and a failure of its own, so it is checked ahead of the general size
    // check.
    if (drop.preview) {
        auto preview = RegularFile::open(*drop.preview);
        if (preview && preview->size() > kMaxPreviewBytes)
            throw Failure::previewTooBig(preview->size());
    }
    // All sizes are checked before the first upload; otherwise an oversized last file would be
    // found only after the others had been sent.
    for (const auto& [field, path] : filesOf(drop)) {
        if (!path->has_value())
            continue;
        auto file = RegularFile::open(**path);
        if (file && file->size() > kMaxMediaBytes)
            throw Failure::server(QStringLiteral("%1 is %2 MB — a post carries at most %3 MB")
                                      .arg(QFileInfo(**path).fileName())
                                      .arg(double(file->size()) / 1e6, 0, 'f', 1)
                                      .arg(kMaxMediaBytes / 1'000'000));
    }

    const QString caption = drop.text.trimmed();
    const QString word = kindWord(drop.kind);
    const QString collection = dropCollection();
    // Without a site of the maker's the post carries neither the link text nor its card, and
    // embeds the still instead.
    const QString link = linkText();
    // The caption "dusk" gives "dusk", an empty line and the hashtag, then " · " and the link if
    // there is one. An empty caption leaves out the empty line too.
    const QString postText = (caption.isEmpty() ? QString() : caption + QStringLiteral("\n\n")) + QStringLiteral("#") +
        QLatin1String(kHashtag) + (link.isEmpty() ? QString() : QStringLiteral(" · ") + link);
    checkPostLimits(postText, graphemeCount(caption));

    QJsonObject record{
        {QStringLiteral("$type"), collection},
        {QStringLiteral("kind"), rawValue(drop.kind)},
        {QStringLiteral("app"), drop.app},
        {QStringLiteral("createdAt"), timestamp()},
    };
    if (!caption.isEmpty())
        record.insert(QStringLiteral("text"), leftGraphemes(caption, kMaxPostGraphemes));

    for (const auto& [field, path] : filesOf(drop)) {
        if (!path->has_value())
            continue;
        // The bytes stay in memory for the whole call, so a retry with a new token sends the same
        // content even if the file has changed meanwhile.
        const std::optional<QByteArray> data = readAll(**path);
        if (!data)
            continue;
        const QString mime = mimeType(**path);
        record.insert(QLatin1String(field),
                      withFreshTokenRetry(s, [&](const Session& current) { return uploadBlob(*data, mime, current); }));
    }
    // Written only when both sides are positive, so a reader can divide by either.
    if (drop.aspect && drop.aspect->width() > 0 && drop.aspect->height() > 0) {
        record.insert(QStringLiteral("aspectRatio"),
                      QJsonObject{{QStringLiteral("width"), qint64(drop.aspect->width())},
                                  {QStringLiteral("height"), qint64(drop.aspect->height())}});
    }
    if (drop.durationMs)
        record.insert(QStringLiteral("durationMs"), qint64(*drop.durationMs));

    const QString dropURI =
        withFreshTokenRetry(s, [&](const Session& current) { return createRecord(collection, record, current); }).uri;
    // An empty address leaves out both the link facet and the external card, and the still is
    // embedded instead.
    const QString page = dropPageURL(dropURI);

    QJsonObject feedPost{
        {QStringLiteral("$type"), QStringLiteral("app.bsky.feed.post")},
        {QStringLiteral("text"), postText},
        {QStringLiteral("facets"),
         facets(postText, page.isEmpty() ? QList<std::pair<QString, QString>>{} : QList{std::pair{link, page}})},
        {QStringLiteral("createdAt"), timestamp()},
    };
    if (!page.isEmpty()) {
        QJsonObject external{
            {QStringLiteral("uri"), page},
            {QStringLiteral("title"), caption.isEmpty() ? QStringLiteral("a ") + word + QStringLiteral(" drop") : caption},
            {QStringLiteral("description"),
             word + QStringLiteral(" — from ") + drop.app + QStringLiteral(" · open it in the feed")},
        };
        // The key is there only if the still was really uploaded; its blob is used again here
        // without a second upload.
        if (record.contains(QStringLiteral("preview")))
            external.insert(QStringLiteral("thumb"), record.value(QStringLiteral("preview")));
        feedPost.insert(QStringLiteral("embed"),
                        QJsonObject{{QStringLiteral("$type"), QStringLiteral("app.bsky.embed.external")},
                                    {QStringLiteral("external"), external}});
    } else if (record.contains(QStringLiteral("preview"))) {
        // No site to link to: the feed shows the still itself.
        QJsonObject image{
            {QStringLiteral("image"), record.value(QStringLiteral("preview"))},
            {QStringLiteral("alt"), stillAltText(drop)},
        };
        // QImageReader takes the size from the file without decoding the picture, and gives an
        // invalid size when it can't; the ratio is then left out. drop.preview has a value here,
        // since the record holds "preview" only when it had one.
        if (const QSize size = QImageReader(*drop.preview).size(); size.width() > 0 && size.height() > 0)
            image.insert(QStringLiteral("aspectRatio"), QJsonObject{{QStringLiteral("width"), size.width()},
                                                                    {QStringLiteral("height"), size.height()}});
        feedPost.insert(QStringLiteral("embed"),
                        QJsonObject{{QStringLiteral("$type"), QStringLiteral("app.bsky.embed.images")},
                                    {QStringLiteral("images"), QJsonArray{image}}});
    }

    QString postURI;
    try {
        postURI = withFreshTokenRetry(s, [&](const Session& current) {
                      return createRecord(QStringLiteral("app.bsky.feed.post"), feedPost, current);
                  }).uri;
    } catch (const Failure&) {
        // A drop record without its feed post would be a stray nobody sees; take it back. The
        // feed post's failure is what the user needs to hear, whatever the removal does.
        try {
            // `s` may already be the session renewed by the attempt above, so the removal uses the
            // newest token. The removal itself is tried once.
            deleteRecord(dropURI, s);
        } catch (const Failure&) {}
        // The inner handler has ended by now, so this rethrows the feed post's failure and not the
        // removal's.
        throw;
    }
    // The handle is the session's, which the server may have given in place of the typed one;
    // postWebURL() builds on it.
    return Posted{dropURI, postURI, s.handle};
}

} // namespace sorv::QXSocial
