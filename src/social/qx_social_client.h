#pragma once

// The social client's request layer and session: JSON over HTTPS, the one cached session, and
// the repository calls a post needs. Every operation blocks its thread until the network answers,
// so callers run them off the main thread (the posting task does). Failures are thrown as
// QXSocial::Failure.

#include "social/qx_social_failure.h"
#include "social/social_transport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace sorv::QXSocial {

struct Session {
    QString did;
    QString handle;
    QString pds; // no trailing "/"
    QString jwt; // the access token

    friend bool operator==(const Session&, const Session&) = default;
};

struct RecordRef {
    QString uri;
    QString cid;
};

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// One JSON exchange. Returns the reply's top-level object (empty when the body is not an object)
// for a 2xx status; maps everything else to a Failure. A reply body is bounded (a few MiB) and
// the exchange is given the configured deadline, plus time for the body of an upload. A 401, or a 400 that rejects the access
// token ("ExpiredToken", "InvalidToken"), clears the cached session and throws badCredentials.
QJsonObject request(const QString& url, const QByteArray& method, const std::optional<QByteArray>& body,
                    const Headers& headers);

QString resolveHandle(const QString& handle);
// The DID document of a did:plc (from the directory) or a did:web (from its host).
QJsonObject didDocument(const QString& did);
// The "#atproto_pds" service endpoint of a DID document, without a trailing "/".
QString pdsEndpoint(const QJsonObject& document);
QString pdsEndpoint(const QString& did);
// True when the document's "alsoKnownAs" holds "at://<handle>" (handles compare case-blind).
bool claimsHandle(const QJsonObject& document, const QString& handle);

// A new session for `handle` with `password`, from the server the handle's DID document names;
// nothing is stored or cached. A refused password throws badCredentials.
Session createSession(const QString& handle, const QString& password);
// The cached session when it was made from the handle and password stored now, else a new one
// made from those (which becomes the cached one). Throws notSignedIn when either is missing.
Session session();
std::optional<Session> cachedSession();
// Caches `session` as the one made from `handle` and `password`.
void cacheSession(const Session& session, const QString& handle, const QString& password);
void clearCachedSession();

// The "blob" object of the reply, unchanged.
QJsonObject uploadBlob(const QByteArray& data, const QString& mimeType, const Session& session);
RecordRef createRecord(const QString& collection, const QJsonObject& record, const Session& session);
// Removes a record of the session's repository by its at-URI.
void deleteRecord(const QString& uri, const Session& session);

// The transport every request goes through (HTTPS by default). Tests put in a fake or a wrapper
// that counts requests; nullptr returns to HTTPS.
std::shared_ptr<SocialTransport> transport();
void setTransport(std::shared_ptr<SocialTransport> transport);

} // namespace sorv::QXSocial
