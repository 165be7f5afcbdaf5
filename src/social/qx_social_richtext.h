#pragma once

// The text side of a feed post: grapheme counts, rich-text facets, links and MIME types.

#include <QJsonArray>
#include <QList>
#include <QString>

#include <utility>

namespace sorv::QXSocial {

// The family hashtag word, written "#pellimar" in posts.
inline constexpr const char* kHashtag = "pellimar";

// The feed post's limits on the network: text graphemes and UTF-8 bytes, and tag graphemes.
inline constexpr int kMaxPostGraphemes = 300;
inline constexpr int kMaxPostBytes = 3000;
inline constexpr int kMaxTagGraphemes = 64;

// User-perceived characters (extended grapheme clusters).
int graphemeCount(const QString& text);
QString leftGraphemes(const QString& text, int count);

// Tag facets for every "#word" that starts the text or follows white space, then a link facet
// for the first occurrence of each needle; sorted by UTF-8 byte start, tags before links at the
// same start.
QJsonArray facets(const QString& text, const QList<std::pair<QString, QString>>& links);

// The tags that `facets` finds in the text, without their "#".
QStringList tags(const QString& text);

// Server text reaches a terminal (the command-line tool, the log) and the UI, where control
// characters could move the cursor, rewrite what is shown or ring the bell: line breaks and tabs
// become single spaces, the rest are dropped.
QString printableText(const QString& text);

// By the file's extension, "application/octet-stream" when unknown.
QString mimeType(const QString& filePath);

// The drop's page on the maker's site: site + "/drop/?at=" + the at-URI with everything but
// ASCII letters and digits percent-encoded; empty when no site is set.
QString dropPageURL(const QString& uri);
// The post's page on the network's web app.
QString postWebURL(const QString& postURI, const QString& handle);

} // namespace sorv::QXSocial
