/*
 * Keeps zones of records on a CouchDB server, one database per zone, and turns HTTP replies into
 * CloudError values and per-record results. Apart from the session check in accountStatus,
 * requests go through send, which adds the cached password header and, when the server refuses it,
 * drops it and tells the account observers. modifyRecords sorts its records by database and hands
 * each group to modifyGroup, which reads the current documents, checks every item, sets share
 * access and then writes in one bulk request. zoneChanges reads one page of a database's change
 * log and saves attachments as local files. A mutex guards the cached header and the observer
 * list.
 */
#include "suite/cloud_couch_backend.h"

#include "platform/files/atomic_file.h"

#include "platform/keychain/keychain.h"
#include "platform/base/settings.h"
#include "suite/cloud_couch_documents.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QUuid>

#include <map>

namespace sorv {

using namespace CouchDocuments;

namespace {

QByteArray json(const QJsonValue& value)
{
    // Only arrays and objects come out intact: toObject() turns a string, number or null into an
    // empty object, so such a value would be sent as {}.
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

CloudError notDelivered(const CloudHttpReply& reply)
{
    // An answer that broke the size limit gets its own code, so a caller can tell it from a server
    // that could not be reached.
    if (reply.tooLarge)
        return {CloudErrorCode::limitExceeded,
                QStringLiteral("the cloud server's answer was cut off: ") + reply.failure,
                {},
                {}};
    return {CloudErrorCode::networkFailure,
            QStringLiteral("the cloud server did not answer (%1)").arg(reply.failure),
            {},
            {}};
}

CloudError errorOf(const CloudHttpReply& reply, CloudErrorCode notFound)
{
    // Without a delivered reply there is no status or body to interpret, so this test comes first.
    // The notFound argument lets each caller say what a missing thing means for its request:
    // zoneNotFound for a database, assetFileNotFound for an attachment.
    if (!reply.delivered)
        return notDelivered(reply);
    return errorFromReply(reply.status, reply.body, reply.retryAfterSeconds, notFound);
}

bool succeeded(const CloudHttpReply& reply)
{
    // Any 2xx counts, since CouchDB answers writes with 201 or 202 as well as 200. The delivered
    // test keeps a reply that never arrived from passing on its status.
    return reply.delivered && reply.status >= 200 && reply.status < 300;
}

QJsonObject bodyObject(const CloudHttpReply& reply)
{
    // A body that does not parse, or is not an object, gives an empty object, and reading a key
    // from it gives an empty text or list. Where that would be mistaken for a real answer,
    // parsedAnswer is used instead.
    return QJsonDocument::fromJson(reply.body).object();
}

// The answer of a request that went through, when it parses; else what was wrong with it (an
// answer cut short parses no more than a garbled one).
CloudResult<QJsonDocument> parsedAnswer(const CloudHttpReply& reply, const QString& what)
{
    QJsonParseError parse;
    QJsonDocument doc = QJsonDocument::fromJson(reply.body, &parse);
    if (parse.error == QJsonParseError::NoError)
        return doc;
    return CloudError{CloudErrorCode::networkFailure,
                      QStringLiteral("the cloud server's %1 could not be read (%2 at byte %3 of %4)")
                          .arg(what, parse.errorString())
                          .arg(parse.offset)
                          .arg(reply.body.size()),
                      {},
                      {}};
}

CloudError malformed(const QString& what, const QString& wrong)
{
    return {CloudErrorCode::networkFailure, QStringLiteral("the cloud server's %1 is malformed: %2").arg(what, wrong),
            {}, {}};
}

// Each zone's database carries a mark made when it was created: a change token of an earlier
// database of the same name (deleted and made again) must not be taken for one of this.
QStringList epochPath(const QString& database)
{
    // CouchDB leaves _local documents out of the _changes feed, so the mark does not turn up as a
    // record in zoneChanges.
    return {database, QStringLiteral("_local"), QStringLiteral("plmr-zone")};
}

// A change sequence as the server wants it back in `since`: numbers as numbers, else the text.
QString sequenceText(const QJsonValue& seq)
{
    // The cast to qint64 keeps every digit: formatting the double directly gives six significant
    // digits, so 1234567 would become 1.23457e+06. A text sequence is opaque and goes back exactly
    // as it came.
    return seq.isDouble() ? QString::number(qint64(seq.toDouble())) : seq.toString();
}

} // namespace

// The records and identifiers of one request that live in one database.
struct CouchCloudBackend::Group {
    QString database;
    CloudZoneID zone;
    // These are indexes into the request's save and remove lists, not copies. The result lists are
    // built in the same order, so one index finds both the record and its result slot.
    std::vector<size_t> saves;
    std::vector<size_t> removes;
};

CloudServerConfig CloudServerConfig::fromUserDefaults()
{
    // Just the server, account, plain-http switch and asset folder are set here; the other fields
    // keep what CloudServerConfig starts them with. Plain http stays off unless the setting turns
    // it on.
    CloudServerConfig config;
    const auto settings = Settings::user();
    config.server = QUrl(settings->value(kCloudServerKey).toString());
    config.account = settings->value(kCloudAccountKey).toString();
    config.allowPlainHttp = settings->value(kCloudAllowPlainHttpKey, false).toBool();
    config.assetCache =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Sorv/cloud-assets");
    return config;
}

// http_ is built from the config_ member because the parameter has already been moved from. This
// needs config_ to be declared before http_ in the class, as members are initialised in
// declaration order.
CouchCloudBackend::CouchCloudBackend(CloudServerConfig config)
    : config_(std::move(config)), http_(config_.server, config_.exchange)
{}

std::optional<CloudError> CouchCloudBackend::checkTransport() const
{
    // accountStatus, saveZones, modifyRecords and zoneChanges call this before their first
    // request, so the password is not sent over a refused transport. Helpers such as applyAccess,
    // modifyGroup and fetchAsset do not repeat the check and rely on their caller for it.
    if (CloudHttp::transportAllowed(config_.server, config_.allowPlainHttp))
        return std::nullopt;
    return CloudError{CloudErrorCode::badContainer,
                      QStringLiteral("the cloud server's address must be https (plain http only to this machine)"),
                      {},
                      {}};
}

QByteArray CouchCloudBackend::authorization(bool reload)
{
    QMutexLocker lock(&mutex_);
    // An empty cached header means not loaded yet, dropped after a 401, or no password found, and
    // each of these leads to another keychain lookup. The cache is cleared before the lookup so
    // that a password removed from the keychain does not live on here.
    if (reload || authorization_.isEmpty()) {
        authorization_.clear();
        if (config_.account.isEmpty())
            return {};
        const std::optional<QByteArray> password = Keychain::shared().find(config_.keychainService, config_.account);
        if (password)
            authorization_ = "Basic " + (config_.account.toUtf8() + ':' + *password).toBase64();
    }
    return authorization_;
}

CloudHttpReply CouchCloudBackend::send(const CloudHttpRequest& request, std::optional<qint64> maxReplyBytes)
{
    // A 401 is returned to the caller like any other reply, and the request is not repeated. It is
    // the next request that picks up a changed password, because the cached header has been
    // dropped by then.
    const QByteArray auth = authorization(false);
    CloudHttpReply reply = http_.send(request, auth, maxReplyBytes);
    // A request sent without a password says nothing about the account when it is refused, so the
    // observers are told only if a header was actually sent.
    if (reply.delivered && reply.status == 401 && !auth.isEmpty()) {
        std::vector<std::function<void()>> observers;
        {
            QMutexLocker lock(&mutex_);
            // Read again from the keychain next time: it may hold the new password.
            authorization_.clear();
            // The handlers are copied under the lock and run after it is released. A handler may
            // then use this backend again, for example to ask for accountStatus, without waiting
            // on a mutex its own thread holds.
            observers = accountObservers_;
        }
        for (const auto& observer : observers)
            observer();
    }
    return reply;
}

void CouchCloudBackend::observeAccountChanges(std::function<void()> handler)
{
    // Handlers run on whichever thread sent the refused request, once for each such reply, so they
    // must be ready for calls from several threads.
    QMutexLocker lock(&mutex_);
    accountObservers_.push_back(std::move(handler));
}

QString CouchCloudBackend::ownerOf(const CloudZoneID& zone) const
{
    // The default owner stands for the configured account. Database names are built from the real
    // owner, so the owner of a zone and a user it is shared with arrive at the same database.
    return zone.ownerName == CloudZoneID::defaultOwner ? config_.account : zone.ownerName;
}

std::optional<CloudError> CouchCloudBackend::databaseFor(CloudDatabase database, const CloudZoneID& zone,
                                                         QString& name) const
{
    // With the account "ann", a private zone passes if its owner is the default one or "ann", and
    // one owned by "bob" is refused. The shared database takes either owner. name is written only
    // on success.
    const QString owner = ownerOf(zone);
    if (database == CloudDatabase::privateDB && owner != config_.account) {
        return CloudError{CloudErrorCode::invalidArguments,
                          QStringLiteral("another user's zone is reached through the shared database"),
                          {},
                          {}};
    }
    name = databaseName(owner, zone.zoneName);
    return std::nullopt;
}

CloudResult<CloudAccountStatus> CouchCloudBackend::accountStatus()
{
    if (config_.server.isEmpty() || config_.account.isEmpty())
        return CloudAccountStatus::noAccount;
    if (std::optional<CloudError> error = checkTransport())
        return *error;
    // The password is read afresh rather than taken from the cache, so a status check notices one
    // that was added, changed or removed in the meantime.
    const QByteArray auth = authorization(true);
    if (auth.isEmpty())
        return CloudAccountStatus::noAccount;
    // This goes to http_ directly, not through send, so a refused password is reported as the
    // result and does not call the account observers. An observer may therefore ask for the status
    // without setting off another round of notices.
    const CloudHttpReply reply = http_.send({"GET", {QStringLiteral("_session")}, {}, std::nullopt}, auth);
    if (!reply.delivered)
        return notDelivered(reply);
    if (reply.status == 401)
        return CloudError{
            CloudErrorCode::notAuthenticated, QStringLiteral("the server refused the account's password"), {}, {}};
    // A server in trouble is a passing state of the account, not an error of the call. This has to
    // come before the general check below, which would turn a 503 into an error.
    if (reply.status >= 500)
        return CloudAccountStatus::temporarilyUnavailable;
    if (!succeeded(reply))
        return errorOf(reply, CloudErrorCode::badContainer);
    // CouchDB can answer 200 for an anonymous session, with a null user name. That reads as an
    // empty text and cannot equal the account, which is known not to be empty here, so success
    // alone does not prove the login.
    const QString name =
        bodyObject(reply).value(QStringLiteral("userCtx")).toObject().value(QStringLiteral("name")).toString();
    return name == config_.account ? CloudAccountStatus::available : CloudAccountStatus::noAccount;
}

std::optional<CloudError> CouchCloudBackend::applyAccess(const QString& database, const QString& owner,
                                                         const std::vector<CloudShare::Participant>& participants)
{
    // Access has two parts, the database's _security object and the access design document, both
    // built from the same owner and participants. Each call replaces the whole list, so callers
    // pass everyone who is to keep access, and an empty list leaves the owner alone.
    CloudHttpReply reply =
        send({"PUT", {database, QStringLiteral("_security")}, {}, json(securityObject(owner, participants))});
    if (!succeeded(reply))
        return errorOf(reply, CloudErrorCode::zoneNotFound);

    QJsonObject design = accessDesignDocument(owner, participants);
    // The identifier is cut at its first slash because _design is passed as a path segment of its
    // own.
    const QStringList designPath{database, QStringLiteral("_design"), accessDesignId.section('/', 1)};
    reply = send({"GET", designPath, {}, std::nullopt});
    // CouchDB replaces an existing document only when it is given the current revision. On the
    // first call there is no such document, the GET fails, and the PUT creates it without a _rev.
    if (succeeded(reply))
        design.insert(QStringLiteral("_rev"), bodyObject(reply).value(QStringLiteral("_rev")));
    reply = send({"PUT", designPath, {}, json(design)});
    if (!succeeded(reply))
        return errorOf(reply, CloudErrorCode::zoneNotFound);
    return std::nullopt;
}

std::optional<CloudError> CouchCloudBackend::saveZones(const std::vector<CloudZoneID>& zones)
{
    if (std::optional<CloudError> error = checkTransport())
        return error;
    // Zones are handled in order and the first error ends the call, leaving the earlier ones in
    // place. Calling again with the same list is fine, since a zone that already exists takes the
    // 412 path below.
    for (const CloudZoneID& zone : zones) {
        QString database;
        if (std::optional<CloudError> error = databaseFor(CloudDatabase::privateDB, zone, database))
            return error;
        // CouchDB has no create-if-missing request: the PUT either makes the database or answers
        // 412 when the name is taken, and that answer decides which of the two paths below is
        // followed.
        const CloudHttpReply created = send({"PUT", {database}, {}, std::nullopt});
        if (succeeded(created)) {
            // A new database is open to every user until it has members.
            if (std::optional<CloudError> error = applyAccess(database, config_.account, {}))
                return error;
            // The random mark goes into every change token that zoneChanges hands out. If the zone
            // is deleted and made again, the mark differs and the old tokens are refused.
            const QJsonObject marker{{QStringLiteral("epoch"), QUuid::createUuid().toString(QUuid::WithoutBraces)}};
            const CloudHttpReply marked = send({"PUT", epochPath(database), {}, json(marker)});
            if (!succeeded(marked))
                return errorOf(marked, CloudErrorCode::zoneNotFound);
            continue;
        }
        if (!created.delivered || created.status != 412)
            return errorOf(created, CloudErrorCode::badContainer);
        // It exists. One whose creation was cut short before its members were set is closed now.
        const CloudHttpReply security = send({"GET", {database, QStringLiteral("_security")}, {}, std::nullopt});
        if (!succeeded(security))
            return errorOf(security, CloudErrorCode::zoneNotFound);
        const QJsonArray members =
            bodyObject(security).value(QStringLiteral("members")).toObject().value(QStringLiteral("names")).toArray();
        // A database that already has members is left as it is. Applying the owner-only access
        // here would shut out the participants of a shared zone each time saveZones runs.
        if (members.isEmpty()) {
            if (std::optional<CloudError> error = applyAccess(database, config_.account, {}))
                return error;
        }
    }
    return std::nullopt;
}

CloudResult<CloudModifyResults> CouchCloudBackend::modifyRecords(CloudDatabase database,
                                                                 const std::vector<CloudRecord>& save,
                                                                 const std::vector<CloudRecordID>& remove,
                                                                 CloudSavePolicy policy, bool atomic)
{
    if (std::optional<CloudError> error = checkTransport())
        return *error;
    CloudModifyResults out;
    std::vector<Group> groups;
    // Finds or adds the group of a zone's database. The pointer leads into the groups vector, and
    // the next call may grow that vector and move its elements, so it must be used at once and not
    // kept.
    const auto groupOf = [&](const CloudZoneID& zone, std::optional<CloudError>& error) -> Group* {
        QString name;
        error = databaseFor(database, zone, name);
        if (error)
            return nullptr;
        for (Group& g : groups) {
            if (g.database == name)
                return &g;
        }
        groups.push_back({name, zone, {}, {}});
        return &groups.back();
    };
    for (size_t i = 0; i < save.size(); ++i) {
        // Every item gets its result slot before it is sorted into a group, even one whose zone is
        // refused. That keeps out.saves[i] in step with save[i], which modifyGroup depends on.
        out.saves.push_back({save[i].id, std::nullopt, std::nullopt});
        std::optional<CloudError> error;
        if (Group* g = groupOf(save[i].id.zoneID, error))
            g->saves.push_back(i);
        else
            out.saves.back().error = CloudItemError{save[i].id, error->code, error->description};
    }
    for (size_t i = 0; i < remove.size(); ++i) {
        out.deletes.push_back({remove[i], std::nullopt});
        std::optional<CloudError> error;
        if (Group* g = groupOf(remove[i].zoneID, error))
            g->removes.push_back(i);
        else
            out.deletes.back().error = CloudItemError{remove[i], error->code, error->description};
    }

    // Each database is written on its own. A group that fails does not undo those written before
    // it or stop those after it, and atomic holds within one zone, not across the request.
    for (const Group& group : groups) {
        std::optional<CloudError> error = modifyGroup(group, save, remove, policy, atomic, out);
        if (!error)
            continue;
        // The whole zone failed: each of its records carries the error, and a request of this
        // zone alone fails as a whole, naming them.
        for (size_t i : group.saves)
            error->partialErrors.push_back({save[i].id, error->code, error->description});
        for (size_t i : group.removes)
            error->partialErrors.push_back({remove[i], error->code, error->description});
        // The call fails as a whole only if the one group held every item. With three saves of
        // which one was refused for its zone, the group lists two errors against three slots, so
        // the errors go into the slots instead and the refusal keeps its own.
        if (groups.size() == 1 && out.saves.size() + out.deletes.size() == error->partialErrors.size())
            return *error;
        for (const CloudItemError& item : error->partialErrors) {
            for (auto& r : out.saves) {
                if (r.id == item.id)
                    r.error = item;
            }
            for (auto& r : out.deletes) {
                if (r.id == item.id)
                    r.error = item;
            }
        }
    }
    return out;
}

std::optional<CloudError> CouchCloudBackend::modifyGroup(const Group& group, const std::vector<CloudRecord>& save,
                                                         const std::vector<CloudRecordID>& remove,
                                                         CloudSavePolicy policy, bool atomic, CloudModifyResults& out)
{
    // The server's current documents: revisions, and the fields a changed-keys save keeps.
    QJsonArray keys;
    for (size_t i : group.saves)
        keys.append(save[i].id.recordName);
    for (size_t i : group.removes)
        keys.append(remove[i].recordName);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("include_docs"), QStringLiteral("true"));
    const CloudHttpReply current = send({"POST",
                                         {group.database, QStringLiteral("_all_docs")},
                                         query,
                                         json(QJsonObject{{QStringLiteral("keys"), keys}})});
    // Nothing has been written yet, so a failure here can be reported for the whole group.
    if (!succeeded(current))
        return errorOf(current, CloudErrorCode::zoneNotFound);
    std::map<QString, QJsonObject> existing;
    for (const QJsonValue& row : bodyObject(current).value(QStringLiteral("rows")).toArray()) {
        const QJsonObject doc = row.toObject().value(QStringLiteral("doc")).toObject();
        // CouchDB returns a row for each requested key, but a missing or deleted record has no
        // document in it. Such names stay out of the map and count as not on the server.
        if (!doc.isEmpty())
            existing[row.toObject().value(QStringLiteral("key")).toString()] = doc;
    }
    const auto base = [&](const QString& name) -> std::optional<QJsonObject> {
        auto it = existing.find(name);
        return it == existing.end() ? std::nullopt : std::optional<QJsonObject>(it->second);
    };

    // Each document to write, with the result slot it answers.
    struct Pending {
        QJsonObject document;
        CloudRecordResult* save = nullptr;
        CloudDeleteResult* remove = nullptr;
        const CloudRecord* record = nullptr;
    };
    std::vector<Pending> pending;
    bool anyFailed = false;
    const CloudRecord* zoneShare = nullptr;
    for (size_t i : group.saves) {
        const CloudRecord& record = save[i];
        CloudRecordResult& slot = out.saves[i];
        const std::optional<QJsonObject> server = base(record.id.recordName);
        // Sharing a single record is refused because access is granted per database, that is, per
        // zone. A share that names no participants gives nobody access and may be saved.
        if (CloudShare::isShare(record) && !CloudShare::isZoneShare(record) &&
            !CloudShare::participants(record).empty()) {
            slot.error = CloudItemError{record.id, CloudErrorCode::invalidArguments,
                                        QStringLiteral("this server shares whole zones only")};
        } else if (policy == CloudSavePolicy::ifServerRecordUnchanged &&
                   (server ? server->value(QStringLiteral("_rev")).toString() != record.changeTag
                           : !record.changeTag.isEmpty())) {
            slot.error = CloudItemError{record.id, CloudErrorCode::serverRecordChanged,
                                        QStringLiteral("the record changed on the server")};
        } else {
            DocumentOrError doc = documentFor(record, server, policy == CloudSavePolicy::changedKeys, config_.assets);
            slot.error = doc.error;
            if (!doc.error) {
                // Only items that passed their checks become pending, so holdBack, which walks
                // this list, leaves the specific error of a failed item alone.
                pending.push_back({doc.document, &slot, nullptr, &record});
                if (CloudShare::isZoneShare(record))
                    zoneShare = &record;
            }
        }
        anyFailed = anyFailed || slot.error;
    }
    for (size_t i : group.removes) {
        CloudDeleteResult& slot = out.deletes[i];
        const std::optional<QJsonObject> server = base(remove[i].recordName);
        if (!server) {
            slot.error = CloudItemError{remove[i], CloudErrorCode::unknownItem, QStringLiteral("no such record")};
            anyFailed = true;
            continue;
        }
        // A delete is written as a new revision marked _deleted, in the same bulk request as the
        // saves. The change feed later shows it as a deletion, which is how zoneChanges reports it
        // to other devices.
        pending.push_back({QJsonObject{{QStringLiteral("_id"), remove[i].recordName},
                                       {QStringLiteral("_rev"), server->value(QStringLiteral("_rev"))},
                                       {QStringLiteral("_deleted"), true}},
                           nullptr, &slot, nullptr});
    }
    const auto holdBack = [&](const QString& why) {
        for (Pending& p : pending) {
            const CloudRecordID id = p.save ? p.save->id : p.remove->id;
            const CloudItemError error{id, CloudErrorCode::batchRequestFailed, why};
            if (p.save)
                p.save->error = error;
            else
                p.remove->error = error;
        }
    };
    // Checked before anything is written, so an atomic zone is written whole or not at all.
    if (atomic && anyFailed) {
        holdBack(QStringLiteral("another record of the zone failed"));
        return std::nullopt;
    }
    // Every item already has its error, or there was nothing to do, so no request is sent.
    if (pending.empty())
        return std::nullopt;

    // A zone share's participants are given access before the share says so; a share that then
    // fails to save takes the access back.
    std::vector<CloudShare::Participant> previous;
    if (zoneShare) {
        if (const std::optional<QJsonObject> server = base(zoneShare->id.recordName))
            previous = CloudShare::participants(recordFrom(*server, group.zone));
        if (std::optional<CloudError> error =
                applyAccess(group.database, ownerOf(group.zone), CloudShare::participants(*zoneShare))) {
            // Without atomic the error goes to modifyRecords, which puts it on every record of the
            // zone. With atomic the slots are filled here instead: the share carries the real
            // error and the other items say that they were held back because of it.
            if (!atomic)
                return error;
            holdBack(QStringLiteral("the share's access could not be set"));
            for (Pending& p : pending) {
                if (p.record == zoneShare)
                    p.save->error = CloudItemError{zoneShare->id, error->code, error->description};
            }
            return std::nullopt;
        }
    }

    // The documents go out in the order of pending, and the answers are matched to them by
    // position below, so the two must not be reordered separately.
    QJsonArray docs;
    for (const Pending& p : pending)
        docs.append(p.document);
    const CloudHttpReply written = send({"POST",
                                         {group.database, QStringLiteral("_bulk_docs")},
                                         {},
                                         json(QJsonObject{{QStringLiteral("docs"), docs}})});
    if (!succeeded(written)) {
        if (zoneShare)
            applyAccess(group.database, ownerOf(group.zone), previous);
        return errorOf(written, CloudErrorCode::zoneNotFound);
    }
    // Whether the documents were written is not known without a readable answer.
    const QString what = QStringLiteral("answer to the save");
    const CloudResult<QJsonDocument> parsed = parsedAnswer(written, what);
    // A successful status covers the request, not the single documents, whose results are in the
    // body. An error object in place of the list cannot be matched to the records, so the whole
    // group fails.
    if (!parsed.ok() || !parsed.value().isArray()) {
        if (zoneShare)
            applyAccess(group.database, ownerOf(group.zone), previous);
        return parsed.ok() ? malformed(what, QStringLiteral("not a list of results")) : parsed.error();
    }
    const QJsonArray answers = parsed.value().array();
    for (qsizetype i = 0; i < qsizetype(pending.size()); ++i) {
        Pending& p = pending[size_t(i)];
        // If the answer list is shorter than pending, at() gives an undefined value past its end,
        // which reads as an empty object. Such a record has neither a revision nor an error code
        // and is reported as having no result.
        const QJsonObject answer = answers.at(i).toObject();
        const QString rev = answer.value(QStringLiteral("rev")).toString();
        std::optional<CloudItemError> error;
        const CloudRecordID id = p.save ? p.save->id : p.remove->id;
        // CouchDB judges each document of a bulk save separately. A record changed by someone else
        // since the lookup above is refused here, with an error and no rev, while its neighbours
        // may be saved.
        if (rev.isEmpty()) {
            const QString code = answer.value(QStringLiteral("error")).toString();
            const QString reason = answer.value(QStringLiteral("reason")).toString();
            if (code.isEmpty())
                error = CloudItemError{id, CloudErrorCode::networkFailure,
                                       QStringLiteral("the cloud server's answer to the save has no result for "
                                                      "this record")};
            else
                error = CloudItemError{id, codeFromDocumentError(code),
                                       reason.isEmpty() ? code : code + QStringLiteral(": ") + reason};
            if (p.record == zoneShare)
                applyAccess(group.database, ownerOf(group.zone), previous);
        }
        if (p.remove) {
            p.remove->error = error;
            // Without its zone share the zone is the owner's alone again.
            if (!error && p.remove->id.recordName == CloudShare::zoneShareName) {
                // Access is closed after the share is gone. If that fails, the share's own result
                // carries the error, since its participants may still be able to reach the zone.
                if (std::optional<CloudError> closing = applyAccess(group.database, ownerOf(group.zone), {}))
                    p.remove->error = CloudItemError{p.remove->id, closing->code, closing->description};
            }
            continue;
        }
        p.save->error = error;
        if (!error) {
            CloudRecord saved = *p.record;
            // The fields come from the document that was sent, because a changed-keys save may
            // hold server fields the caller's record lacks. The new revision becomes the change
            // tag, so the returned record can be saved again under ifServerRecordUnchanged.
            saved.fields = p.document.value(QStringLiteral("fields")).toObject();
            saved.changeTag = rev;
            p.save->record = saved;
        }
    }
    return std::nullopt;
}

std::optional<CloudError> CouchCloudBackend::fetchAsset(const QString& database, const QJsonObject& document,
                                                        const QString& attachment, CloudAsset& asset)
{
    const QString id = document.value(QStringLiteral("_id")).toString();
    // The size limit is applied while the reply is received, so an oversized attachment ends in an
    // error and no file is written.
    const CloudHttpReply reply =
        send({"GET", {database, id, attachment}, {}, std::nullopt}, config_.assets.maxAssetBytes);
    if (!succeeded(reply))
        return errorOf(reply, CloudErrorCode::assetFileNotFound);
    // One file per database, document revision and attachment: a later revision never
    // overwrites a file a caller may still be copying.
    const QByteArray key =
        (database + '\n' + id + '\n' + document.value(QStringLiteral("_rev")).toString() + '\n' + attachment).toUtf8();
    QDir().mkpath(config_.assetCache);
    const QString path = config_.assetCache + '/' +
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex());
    // Renamed into place: whatever stands at the name (a link included) is replaced, never written through.
    if (const FileStatus written = writeFileAtomically(path, reply.body); !written)
        return CloudError{CloudErrorCode::assetFileNotFound,
                          QStringLiteral("the asset could not be written: ") +
                              QString::fromStdString(written.error().describe()),
                          {},
                          {}};
    asset.filePath = path;
    return std::nullopt;
}

CloudResult<CloudZoneChanges> CouchCloudBackend::zoneChanges(CloudDatabase database, const CloudZoneID& zone,
                                                             const std::optional<QByteArray>& token)
{
    if (std::optional<CloudError> error = checkTransport())
        return *error;
    QString name;
    if (std::optional<CloudError> error = databaseFor(database, zone, name))
        return *error;
    const CloudHttpReply info = send({"GET", {name}, {}, std::nullopt});
    if (!succeeded(info))
        return errorOf(info, CloudErrorCode::zoneNotFound);
    // A token of a zone that was deleted and made again would skip or repeat changes.
    const QJsonObject about = bodyObject(info);
    const QString instance = about.value(QStringLiteral("instance_start_time")).toString();
    const CloudHttpReply marker = send({"GET", epochPath(name), {}, std::nullopt});
    // A 404 for the mark is accepted and gives an empty epoch, which then goes into the token and
    // matches next time. Other failures end the call, because an epoch wrongly read as empty would
    // make a good token look expired.
    if (!succeeded(marker) && !(marker.delivered && marker.status == 404))
        return errorOf(marker, CloudErrorCode::zoneNotFound);
    const QString epoch = bodyObject(marker).value(QStringLiteral("epoch")).toString();
    const CloudError expired{
        CloudErrorCode::changeTokenExpired, QStringLiteral("the change token has expired"), {}, {}};
    QUrlQuery query;
    if (token) {
        // A token that does not parse gives an empty object with no sequence, and so counts as
        // expired rather than being used as a starting point.
        const QJsonObject parsed = QJsonDocument::fromJson(*token).object();
        const QJsonValue since = parsed.value(QStringLiteral("s"));
        const QJsonValue newest = about.value(QStringLiteral("update_seq"));
        // The token must belong to this database and to a point it has reached. A numeric sequence
        // of 50 against a newest of 20 means the history is not the one the token was made from.
        // Text sequences have no order to compare, so for them the instance and epoch decide.
        if (parsed.value(QStringLiteral("i")).toString() != instance ||
            parsed.value(QStringLiteral("e")).toString() != epoch || since.isUndefined() ||
            (since.isDouble() && newest.isDouble() && since.toDouble() > newest.toDouble()))
            return expired;
        query.addQueryItem(QStringLiteral("since"), sequenceText(since));
    }
    // Without a token no since is sent, and CouchDB lists the changes from the beginning.
    // include_docs brings each record along with its change, so only attachments need further
    // requests.
    query.addQueryItem(QStringLiteral("include_docs"), QStringLiteral("true"));
    query.addQueryItem(QStringLiteral("limit"), QString::number(config_.changesPageSize));
    const CloudHttpReply reply =
        send({"GET", {name, QStringLiteral("_changes")}, query, std::nullopt}, config_.maxChangesPageBytes);
    if (!succeeded(reply))
        return errorOf(reply, CloudErrorCode::zoneNotFound);

    // An unreadable page is no news: taking it for "nothing changed" would lose the changes.
    const QString what = QStringLiteral("list of changes");
    const CloudResult<QJsonDocument> parsed = parsedAnswer(reply, what);
    if (!parsed.ok())
        return parsed.error();
    const QJsonObject body = parsed.value().object();
    if (!parsed.value().isObject() || !body.value(QStringLiteral("results")).isArray())
        return malformed(what, QStringLiteral("no list of results"));
    // Without the last sequence no token could be made for the next call, so the page is refused
    // before any attachment is downloaded.
    if (body.value(QStringLiteral("last_seq")).isUndefined() || body.value(QStringLiteral("last_seq")).isNull())
        return malformed(what, QStringLiteral("no last sequence"));
    const QJsonArray results = body.value(QStringLiteral("results")).toArray();
    CloudZoneChanges out;
    for (const QJsonValue& value : results) {
        const QJsonObject change = value.toObject();
        const QString id = change.value(QStringLiteral("id")).toString();
        if (!isValidRecordName(id))
            continue; // the access design document
        const CloudRecordID recordID{id, zone};
        // Deletions are handled first, as the document of a deleted record no longer holds the
        // fields or attachments needed below.
        if (change.value(QStringLiteral("deleted")).toBool()) {
            out.deletions.push_back(recordID);
            continue;
        }
        const QJsonObject doc = change.value(QStringLiteral("doc")).toObject();
        CloudRecordResult result{recordID, recordFrom(doc, zone), std::nullopt};
        const std::vector<QString> attachments = attachmentNames(doc);
        // The count is checked before any download. A record over the limit is reported with an
        // error and no record, and the rest of the page goes on as usual.
        if (attachments.size() > size_t(config_.assets.maxAssets)) {
            result.record.reset();
            result.error =
                CloudItemError{recordID, CloudErrorCode::limitExceeded,
                               QStringLiteral("the record has more than %1 assets").arg(config_.assets.maxAssets)};
            out.changes.push_back(std::move(result));
            continue;
        }
        for (const QString& attachment : attachments) {
            CloudAsset asset;
            if (std::optional<CloudError> error = fetchAsset(name, doc, attachment, asset)) {
                // A record is handed out with all its assets or not at all. The break is required:
                // the line after this block reaches through result.record, which has just been
                // emptied.
                result.record.reset();
                result.error = CloudItemError{recordID, error->code, error->description};
                break;
            }
            result.record->assets[attachment] = asset;
        }
        out.changes.push_back(std::move(result));
    }
    const QJsonValue pending = body.value(QStringLiteral("pending"));
    // If the server does not say how many changes are pending, a full page is taken to mean more.
    // With a page size of 100, 100 rows mean another fetch, which may come back empty, and 99 mean
    // the end. The raw rows are counted, not out.changes, since skipped rows and deletions also
    // fill a page.
    out.moreComing = pending.isDouble() ? pending.toDouble() > 0 : results.size() >= config_.changesPageSize;
    const QJsonValue last = body.value(QStringLiteral("last_seq"));
    // The sequence is stored as the JSON value it came as, so a number stays a number and can be
    // compared with update_seq next time. The keys i, e and s are the ones read back at the top of
    // this method and must change together with them.
    out.token =
        json(QJsonObject{{QStringLiteral("i"), instance}, {QStringLiteral("e"), epoch}, {QStringLiteral("s"), last}});
    return out;
}

} // namespace sorv
