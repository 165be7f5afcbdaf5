/*
 * Translates between cloud records and CouchDB documents, and between the server's failures and
 * the cloud error codes, with no network traffic of its own. A save hands documentFor a record and
 * the server's current document; it merges them and reads the asset files. In the other direction
 * recordFrom and attachmentNames take a fetched document apart. Record fields sit under a key of
 * their own, away from the ids and revisions CouchDB keeps at the top level. The access functions
 * turn one participant list into two objects, one that governs reading and one that governs
 * writing.
 */
#include "suite/cloud_couch_documents.h"

#include "platform/files/regular_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>

namespace sorv::CouchDocuments {
namespace {

const QString typeKey = QStringLiteral("type");
const QString fieldsKey = QStringLiteral("fields");
const QString attachmentsKey = QStringLiteral("_attachments");

// The owner comes first and is listed even without participants. Owner o1 with participants u1
// (may write) and u2 (may not) gives o1, u1, u2, or o1, u1 with writersOnly. A name appears once;
// if it is listed twice, one entry with the write right is enough to make it a writer.
QStringList names(const QString& owner, const std::vector<CloudShare::Participant>& participants, bool writersOnly)
{
    QStringList out{owner};
    for (const CloudShare::Participant& p : participants) {
        if ((!writersOnly || p.canWrite) && !out.contains(p.userName))
            out.append(p.userName);
    }
    return out;
}

// The empty roles list means that access goes by name alone.
QJsonObject nameList(const QStringList& names)
{
    return {{QStringLiteral("names"), QJsonArray::fromStringList(names)}, {QStringLiteral("roles"), QJsonArray()}};
}

} // namespace

// Owner "o1" and zone "suite" give "plmr-6f31-7375697465". Hex digits contain no hyphen, so two
// different pairs cannot run together into one name, and the lower-case digits and leading letter
// fit CouchDB's rules for database names.
QString databaseName(const QString& ownerName, const QString& zoneName)
{
    return QStringLiteral("plmr-") + QString::fromLatin1(ownerName.toUtf8().toHex()) + '-' +
        QString::fromLatin1(zoneName.toUtf8().toHex());
}

// CouchDB keeps ids with a leading underscore for itself. Without this test a record named
// "_design/plmr-access" would take the place of the document that guards writing.
bool isValidRecordName(const QString& recordName)
{
    return !recordName.isEmpty() && !recordName.startsWith('_');
}

DocumentOrError documentFor(const CloudRecord& record, const std::optional<QJsonObject>& base, bool keepBase,
                            const CloudAssetLimits& limits)
{
    DocumentOrError out;
    if (!isValidRecordName(record.id.recordName)) {
        out.error = CloudItemError{record.id, CloudErrorCode::invalidArguments,
                                   QStringLiteral("record name \"%1\" is reserved").arg(record.id.recordName)};
        return out;
    }
    if (record.assets.size() > size_t(limits.maxAssets)) {
        out.error = CloudItemError{record.id, CloudErrorCode::limitExceeded,
                                   QStringLiteral("a record carries at most %1 assets").arg(limits.maxAssets)};
        return out;
    }
    // With keepBase the record's fields are laid over the server's: base {a:1, b:2} and record
    // {b:3} give {a:1, b:3}. Otherwise the fields of base are dropped.
    QJsonObject fields = keepBase && base ? base->value(fieldsKey).toObject() : QJsonObject();
    for (auto it = record.fields.begin(); it != record.fields.end(); ++it)
        fields.insert(it.key(), it.value());
    // Entries kept from base go back as the server gave them. In the CouchDB protocol an
    // attachment missing from a new revision is removed, so a changed-keys save has to name the
    // old ones again.
    QJsonObject attachments = keepBase && base ? base->value(attachmentsKey).toObject() : QJsonObject();
    for (const auto& [name, asset] : record.assets) {
        // Never a FIFO or a device, which would never end the read.
        auto file = asset.filePath.isEmpty() ? FileResult<RegularFile>(FileError::plain("no path"))
                                             : RegularFile::open(asset.filePath);
        // Read no further than one byte past the bound, even from a file still growing.
        const qint64 size = file ? file->size() : 0;
        QByteArray bytes;
        // Starts as a success, so a file skipped for its size passes the read check below and ends
        // as limitExceeded, not as assetFileNotFound.
        FileResult<std::size_t> got = std::size_t(0);
        if (file && size <= limits.maxAssetBytes) {
            // The extra byte reveals growth: with a limit of 100, a file of 100 bytes that grows
            // before the read yields 101 bytes and is refused below.
            bytes.resize(size + 1);
            got = file->read(bytes.data(), std::size_t(bytes.size()));
            bytes.truncate(got ? qsizetype(*got) : 0);
        }
        if (!file || !got) {
            out.error = CloudItemError{record.id, CloudErrorCode::assetFileNotFound,
                                       QStringLiteral("asset \"%1\" cannot be read").arg(name)};
            return out;
        }
        if (size > limits.maxAssetBytes || bytes.size() > limits.maxAssetBytes) {
            out.error = CloudItemError{
                record.id, CloudErrorCode::limitExceeded,
                QStringLiteral("asset \"%1\" is larger than %2 bytes").arg(name).arg(limits.maxAssetBytes)};
            return out;
        }
        const QString type = QMimeDatabase().mimeTypeForFileNameAndData(asset.filePath, bytes).name();
        // A new file replaces a kept attachment of the same name. Base64 turns 3 bytes into 4
        // characters, so the document grows by about a third more than the file's size.
        attachments.insert(name,
                           QJsonObject{{QStringLiteral("content_type"), type},
                                       {QStringLiteral("data"), QString::fromLatin1(bytes.toBase64())}});
    }
    QJsonObject& doc = out.document;
    doc.insert(QStringLiteral("_id"), record.id.recordName);
    // Taken even when keepBase is false, because CouchDB answers an update without the current
    // revision with a conflict. A new record has no base and goes without one. The record's own
    // changeTag is not read here, so comparing it is up to the caller.
    if (base && base->contains(QStringLiteral("_rev")))
        doc.insert(QStringLiteral("_rev"), base->value(QStringLiteral("_rev")));
    doc.insert(typeKey, record.recordType);
    doc.insert(fieldsKey, fields);
    if (!attachments.isEmpty())
        doc.insert(attachmentsKey, attachments);
    return out;
}

// Reads leniently: a missing or mistyped member becomes an empty value, not an error. The
// document's revision becomes the change tag.
CloudRecord recordFrom(const QJsonObject& document, const CloudZoneID& zone)
{
    CloudRecord record;
    record.id = {document.value(QStringLiteral("_id")).toString(), zone};
    record.recordType = document.value(typeKey).toString();
    record.fields = document.value(fieldsKey).toObject();
    record.changeTag = document.value(QStringLiteral("_rev")).toString();
    return record;
}

std::vector<QString> attachmentNames(const QJsonObject& document)
{
    std::vector<QString> out;
    for (const QString& name : document.value(attachmentsKey).toObject().keys())
        out.push_back(name);
    return out;
}

// The owner is the one admin named here, and CouchDB lets only admins change a design document, so
// a participant cannot rewrite the rule made by accessDesignDocument.
QJsonObject securityObject(const QString& owner, const std::vector<CloudShare::Participant>& participants)
{
    return {{QStringLiteral("admins"), nameList({owner})},
            {QStringLiteral("members"), nameList(names(owner, participants, false))}};
}

QJsonObject accessDesignDocument(const QString& owner, const std::vector<CloudShare::Participant>& participants)
{
    // The writers go in as a JSON array literal, so no name can change what the code does.
    const QString writers = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(names(owner, participants, true))).toJson(QJsonDocument::Compact));
    // CouchDB runs this function before it accepts a document write: returning lets the write
    // through, throwing forbidden refuses it, and codeFromDocumentError turns that answer into
    // permissionFailure. The _admin role is the one CouchDB gives to server admins.
    const QString validate =
        QStringLiteral("function (newDoc, oldDoc, userCtx) { var writers = %1; "
                       "if (userCtx.roles.indexOf('_admin') !== -1 || writers.indexOf(userCtx.name) !== -1) return; "
                       "throw({forbidden: 'this share is read-only for ' + userCtx.name}); }")
            .arg(writers);
    return {{QStringLiteral("_id"), accessDesignId}, {QStringLiteral("validate_doc_update"), validate}};
}

// Text not listed here becomes serverRejectedRequest, which PellimarCloud reports without a retry.
// For a deletion, unknownItem counts as done there.
CloudErrorCode codeFromDocumentError(const QString& error)
{
    if (error == QLatin1String("conflict"))
        return CloudErrorCode::serverRecordChanged;
    if (error == QLatin1String("forbidden") || error == QLatin1String("unauthorized"))
        return CloudErrorCode::permissionFailure;
    if (error == QLatin1String("not_found"))
        return CloudErrorCode::unknownItem;
    return CloudErrorCode::serverRejectedRequest;
}

// A body that is not a JSON object leaves just the status, as in "HTTP 502". A 409 with error
// "conflict" and reason "old revision" reads "HTTP 409 conflict: old revision".
CloudError errorFromReply(int status, const QByteArray& body, std::optional<double> retryAfter, CloudErrorCode notFound)
{
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    QString description = QStringLiteral("HTTP %1").arg(status);
    const QString error = answer.value(QStringLiteral("error")).toString();
    const QString reason = answer.value(QStringLiteral("reason")).toString();
    if (!error.isEmpty())
        description += QStringLiteral(" ") + error;
    if (!reason.isEmpty())
        description += QStringLiteral(": ") + reason;

    CloudErrorCode code = CloudErrorCode::serverRejectedRequest;
    switch (status) {
    case 400:
        code = CloudErrorCode::invalidArguments;
        break;
    case 401:
        code = CloudErrorCode::notAuthenticated;
        break;
    case 403:
        code = CloudErrorCode::permissionFailure;
        break;
    case 404:
        code = notFound;
        break;
    case 409:
    case 412:
        code = CloudErrorCode::serverRecordChanged;
        break;
    case 413:
        code = CloudErrorCode::limitExceeded;
        break;
    case 429:
        code = CloudErrorCode::requestRateLimited;
        break;
    // Kept apart from the other 5xx statuses because PellimarCloud retries serviceUnavailable
    // after a default wait, but internalError only if the server named a wait itself.
    case 503:
        code = CloudErrorCode::serviceUnavailable;
        break;
    default:
        if (status >= 500)
            code = CloudErrorCode::internalError;
    }
    return {code, description, retryAfter, {}};
}

} // namespace sorv::CouchDocuments
