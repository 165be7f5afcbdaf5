/*
 * Runs blocking JSON calls against the handle lookup, the DID directory and the account's own
 * server, and throws a Failure when one goes wrong. exchange() checks the address, sends through
 * the current transport and parses the body; checked() then judges the status, and request() is
 * the two in a row. Signing in goes from handle to DID, to DID document, to server address, and
 * only then sends the password; the resulting Session carries the address and token that uploads
 * and record calls need. The cached session and the transport share one mutex, which is not held
 * during an exchange.
 */
#include "social/qx_social_client.h"

#include "social/qx_social_config.h"
#include "social/qx_social_credentials.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace sorv::QXSocial {
namespace {

// The session with a digest of the handle and password it was made from.
struct CachedSession {
    Session session;
    // The digest from credentialsDigest(); session() compares it with one of the pair stored now
    // to see whether this session still belongs to it.
    QByteArray credentials;
};

// Guards the cached session (the posting task and sign-in/out on the main thread) and the
// transport pointer.
std::mutex stateMutex;
std::optional<CachedSession> cached;
// Null until transport() is first called and again after setTransport(nullptr).
std::shared_ptr<SocialTransport> currentTransport;

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Every reply is a small JSON object (the blob upload's too); no real one comes near this.
constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;
// An upload gets the deadline plus the time its body takes at this slow but working pace.
constexpr qint64 kSlowestUploadBytesPerSecond = 32 * 1024;

// The division drops the remainder, so a body under 32 KiB adds nothing. With the default 120 s, a
// 10 MiB upload gets 10485760 / 32768 = 320 s more, 440 s in all.
std::chrono::milliseconds deadlineFor(const std::optional<QByteArray>& body)
{
    const qint64 bytes = body ? body->size() : 0;
    return config().requestDeadline + std::chrono::seconds(bytes / kSlowestUploadBytesPerSecond);
}

// Stands for a handle and password without keeping the password.
QByteArray credentialsDigest(const QString& handle, const QString& password)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(handle.toUtf8());
    // The zero byte marks where the handle ends; without it "ab" with "c" and "a" with "bc" would
    // give the same digest.
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(password.toUtf8());
    return hash.result();
}

QByteArray bearer(const Session& s)
{
    return "Bearer " + s.jwt.toUtf8();
}

struct Exchange {
    QJsonObject reply;
    HttpReply raw;
    // The body was a JSON object (`reply` is empty otherwise).
    bool readable = false;
};

// Steps shared by every call: URL check, the exchange, and reading the body. Status handling is
// left to the caller.
Exchange exchange(const QString& url, const QByteArray& method, const std::optional<QByteArray>& body,
                  const Headers& headers)
{
    // The address may be built from a DID document that came over the network, so it is checked
    // before each send: it must parse strictly and be absolute with a host.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative() || parsed.host().isEmpty())
        throw Failure::server(QStringLiteral("bad url"));
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && config().allowPlainHttp))
        throw Failure::server(QStringLiteral("plain http refused"));

    HttpRequest req;
    req.url = parsed;
    req.method = method;
    req.body = body;
    // A caller's own Accept header is dropped, so the request carries just the JSON one added
    // below.
    for (const auto& header : headers)
        if (header.first.compare("Accept", Qt::CaseInsensitive) != 0)
            req.headers.append(header);
    req.headers.append(std::pair<QByteArray, QByteArray>("Accept", "application/json"));
    req.deadline = deadlineFor(body);
    req.maxReplyBytes = kMaxReplyBytes;

    Exchange out;
    // The shared pointer returned here lives until send() is done, so a setTransport() on another
    // thread can't destroy the transport in the middle of a call.
    out.raw = transport()->send(req);
    // The cutoff is looked at before `delivered`, so that an exchange stopped by our own limits is
    // reported as such and not as being offline.
    switch (out.raw.cutoff) {
    case HttpReply::Cutoff::deadline:
        throw Failure::server(QStringLiteral("server too slow — gave up after %1 s")
                                  .arg(std::chrono::duration_cast<std::chrono::seconds>(req.deadline).count()));
    case HttpReply::Cutoff::tooLarge:
        throw Failure::server(QStringLiteral("server reply too large"));
    case HttpReply::Cutoff::none:
        break;
    }
    if (!out.raw.delivered)
        throw Failure::offline();
    // A body that doesn't parse gives a null document, and an array isn't an object either; both
    // leave `reply` empty and `readable` false without throwing, because an error status may still
    // explain the failure.
    const QJsonDocument doc = QJsonDocument::fromJson(out.raw.body);
    out.readable = doc.isObject();
    if (out.readable)
        out.reply = doc.object();
    return out;
}

// A 401 counts whatever its body says, but a 400 only with one of these two codes, since servers
// also use 400 for ordinary bad requests. A missing "error" is an undefined value and matches
// neither.
bool rejectsToken(const Exchange& e)
{
    if (e.raw.status == 401)
        return true;
    const QJsonValue error = e.reply.value(QStringLiteral("error"));
    return e.raw.status == 400 && (error == QLatin1String("ExpiredToken") || error == QLatin1String("InvalidToken"));
}

QJsonObject checked(const Exchange& e)
{
    // A reply not marked as http has no status to judge, so its body is taken as it stands.
    if (!e.raw.http)
        return e.reply;
    const int status = e.raw.status;
    if (status >= 200 && status <= 299)
        return e.reply;
    // This comes before the message is read, so that callers see badCredentials and can sign in
    // again. The cache must be cleared first, or session() would hand out the same rejected token.
    // Clearing takes stateMutex, which isn't recursive, so no caller may hold it.
    if (rejectsToken(e)) {
        clearCachedSession();
        throw Failure::badCredentials();
    }
    // The server's readable message wins over its short error code; with neither, a 503 becomes
    // "http 503".
    const QJsonValue message = e.reply.value(QStringLiteral("message"));
    if (message.isString())
        throw Failure::server(message.toString());
    const QJsonValue error = e.reply.value(QStringLiteral("error"));
    if (error.isString())
        throw Failure::server(error.toString());
    throw Failure::server(QStringLiteral("http %1").arg(status));
}

} // namespace

QJsonObject request(const QString& url, const QByteArray& method, const std::optional<QByteArray>& body,
                    const Headers& headers)
{
    return checked(exchange(url, method, body, headers));
}

QString resolveHandle(const QString& handle)
{
    if (handle.startsWith(QLatin1String("did:")))
        return handle;
    QByteArray encoded = QUrl::toPercentEncoding(handle);
    if (encoded.isEmpty())
        encoded = handle.toUtf8();
    const Exchange answer =
        exchange(config().publicApiBase + QStringLiteral("/xrpc/com.atproto.identity.resolveHandle?handle=") +
                     QString::fromLatin1(encoded),
                 "GET", std::nullopt, {});
    // The status is judged before `readable`, so an error page that isn't JSON still reports its
    // HTTP status.
    const QJsonObject reply = checked(answer);
    // An answer that is no JSON at all (garbage, a body the network layer could not unpack) says
    // nothing about the password: say what failed.
    if (!answer.readable)
        throw Failure::server(QStringLiteral("the handle lookup's answer could not be read"));
    // A readable answer without a DID is treated as an unknown handle, hence as bad credentials.
    const QJsonValue did = reply.value(QStringLiteral("did"));
    if (!did.isString())
        throw Failure::badCredentials();
    return did.toString();
}

QJsonObject didDocument(const QString& did)
{
    // The 8 characters cut off are "did:web:", which leaves the host name. Any other DID is
    // appended whole to the directory's address, which is why that setting ends in "/".
    const QString url = did.startsWith(QLatin1String("did:web:"))
        ? QStringLiteral("https://") + did.mid(8) + QStringLiteral("/.well-known/did.json")
        : config().plcDirectoryBase + did;
    return request(url, "GET", std::nullopt, {});
}

QString pdsEndpoint(const QJsonObject& doc)
{
    const Failure noPds = Failure::server(QStringLiteral("no PDS in the DID document"));
    const QJsonValue services = doc.value(QStringLiteral("service"));
    if (!services.isArray())
        throw noPds;
    const QJsonArray list = services.toArray();
    // A single entry that isn't an object refuses the whole document, even when a usable service
    // stands before it.
    for (const QJsonValue& entry : list)
        if (!entry.isObject())
            throw noPds;
    for (const QJsonValue& entry : list) {
        const QJsonObject service = entry.toObject();
        if (service.value(QStringLiteral("id")) != QLatin1String("#atproto_pds"))
            continue;
        const QJsonValue endpoint = service.value(QStringLiteral("serviceEndpoint"));
        // The first entry with the right id decides; if its endpoint is no string, later entries
        // aren't tried.
        if (!endpoint.isString())
            throw noPds;
        QString pds = endpoint.toString();
        // All trailing slashes go, because callers append paths that begin with "/xrpc/".
        while (pds.endsWith(QLatin1Char('/')))
            pds.chop(1);
        return pds;
    }
    throw noPds;
}

QString pdsEndpoint(const QString& did)
{
    return pdsEndpoint(didDocument(did));
}

bool claimsHandle(const QJsonObject& doc, const QString& handle)
{
    const QString wanted = QStringLiteral("at://") + handle;
    // A missing or malformed "alsoKnownAs" becomes an empty array, so the answer is false.
    const QJsonArray names = doc.value(QStringLiteral("alsoKnownAs")).toArray();
    return std::any_of(names.begin(), names.end(), [&](const QJsonValue& name) {
        return name.isString() && name.toString().compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

// The lookups and the handle check must stay ahead of the POST, the first request to carry the
// password. A DID given as the handle resolves to itself, so there is no claim to check.
Session createSession(const QString& handle, const QString& password)
{
    const QString did = resolveHandle(handle);
    const QJsonObject document = didDocument(did);
    const QString pds = pdsEndpoint(document);
    // Whoever answers the handle lookup names the DID, and the DID document names the server
    // the password goes to; only a document that claims the handle back may do that.
    if (did != handle && !claimsHandle(document, handle))
        throw Failure::server(QStringLiteral("%1 is not confirmed by its DID document").arg(handle));
    const QJsonObject body{{QStringLiteral("identifier"), handle}, {QStringLiteral("password"), password}};
    const QJsonObject reply = request(pds + QStringLiteral("/xrpc/com.atproto.server.createSession"), "POST",
                                      compact(body), {{"Content-Type", "application/json"}});
    const QJsonValue replyDid = reply.value(QStringLiteral("did"));
    const QJsonValue jwt = reply.value(QStringLiteral("accessJwt"));
    if (!replyDid.isString() || !jwt.isString())
        throw Failure::badCredentials();
    const QJsonValue replyHandle = reply.value(QStringLiteral("handle"));
    // The DID and handle are the server's own, with the typed handle as fallback; the address
    // stays the one from the DID document.
    return Session{replyDid.toString(), replyHandle.isString() ? replyHandle.toString() : handle, pds, jwt.toString()};
}

Session session()
{
    // The stored pair is read each time: another process (the command-line tool) may have signed
    // in as someone else, and a session of the old pair must never post for the new one.
    const std::optional<QString> handle = savedHandle();
    const std::optional<QString> password = handle ? loadPassword(*handle) : std::nullopt;
    if (!handle || !password) {
        clearCachedSession();
        throw Failure::notSignedIn();
    }
    const QByteArray credentials = credentialsDigest(*handle, *password);
    {
        // The lock ends before createSession(), whose exchange locks the same mutex in transport()
        // and would deadlock. Two threads that find no match may therefore both sign in, and the
        // later session stays cached.
        std::lock_guard lock(stateMutex);
        if (cached && cached->credentials == credentials)
            return cached->session;
    }
    const Session s = createSession(*handle, *password);
    cacheSession(s, *handle, *password);
    return s;
}

// The pair must be given exactly as it is stored, as signIn() does with its normalised values;
// otherwise the digests differ and the next session() signs in again.
void cacheSession(const Session& s, const QString& handle, const QString& password)
{
    std::lock_guard lock(stateMutex);
    cached = CachedSession{s, credentialsDigest(handle, password)};
}

std::optional<Session> cachedSession()
{
    std::lock_guard lock(stateMutex);
    return cached ? std::optional<Session>(cached->session) : std::nullopt;
}

void clearCachedSession()
{
    std::lock_guard lock(stateMutex);
    cached.reset();
}

// Calls exchange() and not request(), so that a refusal for size can be reworded before checked()
// turns it into a general failure.
QJsonObject uploadBlob(const QByteArray& data, const QString& mimeType, const Session& s)
{
    const Exchange e = exchange(s.pds + QStringLiteral("/xrpc/com.atproto.repo.uploadBlob"), "POST", data,
                                {{"Content-Type", mimeType.toUtf8()}, {"Authorization", bearer(s)}});
    // A server (or a proxy before it) that refuses the size often says no more than "http 413" or
    // "request entity too large"; say what the user can act on.
    const QJsonValue error = e.reply.value(QStringLiteral("error"));
    const bool refused = e.raw.http && (e.raw.status < 200 || e.raw.status > 299);
    if (refused &&
        (e.raw.status == 413 || error == QLatin1String("PayloadTooLarge") || error == QLatin1String("BlobTooLarge"))) {
        // Megabytes are decimal here: 2,560,000 bytes reads "2.6 MB".
        throw Failure::server(
            QStringLiteral("file is %1 MB — too big for the server").arg(double(data.size()) / 1e6, 0, 'f', 1));
    }
    const QJsonObject reply = checked(e);
    const QJsonValue blob = reply.value(QStringLiteral("blob"));
    if (!blob.isObject())
        throw Failure::server(QStringLiteral("uploadBlob returned no blob"));
    return blob.toObject();
}

RecordRef createRecord(const QString& collection, const QJsonObject& record, const Session& s)
{
    const QJsonObject body{{QStringLiteral("repo"), s.did},
                           {QStringLiteral("collection"), collection},
                           {QStringLiteral("record"), record}};
    const QJsonObject reply =
        request(s.pds + QStringLiteral("/xrpc/com.atproto.repo.createRecord"), "POST", compact(body),
                {{"Content-Type", "application/json"}, {"Authorization", bearer(s)}});
    const QJsonValue uri = reply.value(QStringLiteral("uri"));
    if (!uri.isString())
        throw Failure::server(QStringLiteral("createRecord returned no uri"));
    // The uri is required because callers link to and delete by it; a missing cid only leaves that
    // field empty.
    const QJsonValue cid = reply.value(QStringLiteral("cid"));
    return {uri.toString(), cid.isString() ? cid.toString() : QString()};
}

void deleteRecord(const QString& uri, const Session& s)
{
    // at://<repo>/<collection>/<rkey>
    const QStringList parts = uri.mid(5).split(QLatin1Char('/'));
    if (!uri.startsWith(QLatin1String("at://")) || parts.size() != 3)
        throw Failure::server(QStringLiteral("bad record uri"));
    const QJsonObject body{
        {QStringLiteral("repo"), s.did}, {QStringLiteral("collection"), parts[1]}, {QStringLiteral("rkey"), parts[2]}};
    request(s.pds + QStringLiteral("/xrpc/com.atproto.repo.deleteRecord"), "POST", compact(body),
            {{"Content-Type", "application/json"}, {"Authorization", bearer(s)}});
}

std::shared_ptr<SocialTransport> transport()
{
    std::lock_guard lock(stateMutex);
    if (!currentTransport)
        currentTransport = std::make_shared<NetworkTransport>();
    return currentTransport;
}

void setTransport(std::shared_ptr<SocialTransport> t)
{
    std::lock_guard lock(stateMutex);
    currentTransport = std::move(t);
}

} // namespace sorv::QXSocial
