#pragma once

// A drop: a record of the family's own lexicon carrying the uploaded files, and a feed post that
// announces it with the caption, the family tag and a link card to the drop's page.

#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>

namespace sorv::QXSocial {

enum class Kind { audio, image, video, stereo, depth, model };

QString rawValue(Kind kind);
std::optional<Kind> kindFromRaw(const QString& raw);
// The word the feed post uses for the kind ("sound", "3D · stereo" …).
QString kindWord(Kind kind);

struct Drop {
    Kind kind = Kind::audio;
    QString app;
    QString text;
    // Local files; each present, readable one is uploaded and stored under its field's name.
    std::optional<QString> media;
    std::optional<QString> preview; // at most 1,000,000 bytes
    std::optional<QString> left;
    std::optional<QString> right;
    std::optional<QString> depth;
    std::optional<QString> usdz;
    std::optional<QSizeF> aspect;
    std::optional<std::int64_t> durationMs;
};

struct Posted {
    QString dropURI;
    QString postURI;
    QString handle;

    QString dropPageURL() const;
    QString postWebURL() const;
};

// The largest preview the link card takes.
inline constexpr std::int64_t kMaxPreviewBytes = 1'000'000;
// The largest file a drop carries (the network's own ceiling for a video); a larger one is
// refused before anything is read or sent, since every file is held in memory to be sent.
inline constexpr std::int64_t kMaxMediaBytes = 100'000'000;

// Posts the drop: session, uploads, the drop record, the feed post. Blocks until done; throws
// Failure. A caption too long for a feed post fails before anything is uploaded, and a feed post
// that fails after the drop record was made takes the drop record away again. With a site of the
// maker's the feed post links to the drop's page in a card with the still; without one it embeds
// the still as its image, described by stillAltText.
Posted post(const Drop& drop);

// The still's alt text in a post without a site: "a still of <app>'s canvas for a <kind word>
// drop", then ": <caption>" when there is one.
QString stillAltText(const Drop& drop);

// The first file the drop names that cannot be read (missing, a folder, anything but a regular
// file) and why. A drop put together from files the user named is refused for it before anything
// is uploaded; `post` itself skips a file that vanished since.
struct UnreadableFile {
    QString path;
    QString reason;
};
std::optional<UnreadableFile> firstUnreadableFile(const Drop& drop);

// The "createdAt" form: UTC with milliseconds, "2026-01-02T03:04:05.678Z".
QString timestamp();

} // namespace sorv::QXSocial
