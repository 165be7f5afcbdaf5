#pragma once

#include "suite/cloud_error.h"
#include "suite/cloud_record.h"
#include "suite/cloud_share.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace sorv::CouchDocuments {

// One database per zone and owner. Both names are hex-encoded, so any zone or user name gives a
// valid database name and nothing in it can reach another path of the server.
QString databaseName(const QString& ownerName, const QString& zoneName);

// Record names become document ids; ids the server reserves are refused.
bool isValidRecordName(const QString& recordName);

// A record as a document: its type, its fields and its assets as attachments, each with the
// content type its file has (the files are read here). `base` is the server's document the save
// builds on: its revision, and for a changed-keys save its other fields and attachments. Fails
// with the record's error, also for more or larger assets than `limits` allow.
struct DocumentOrError {
    QJsonObject document;
    std::optional<CloudItemError> error;
};
DocumentOrError documentFor(const CloudRecord& record, const std::optional<QJsonObject>& base, bool keepBase,
                            const CloudAssetLimits& limits);

// A document (without attachment bodies) as a record; attachments become assets whose files
// the caller fills in.
CloudRecord recordFrom(const QJsonObject& document, const CloudZoneID& zone);
std::vector<QString> attachmentNames(const QJsonObject& document);

// Who may read a zone (its members) and who may write (the owner and writing participants):
// the database's security object, and a design document whose validation enforces writing.
QJsonObject securityObject(const QString& owner, const std::vector<CloudShare::Participant>& participants);
QJsonObject accessDesignDocument(const QString& owner, const std::vector<CloudShare::Participant>& participants);
inline const QString accessDesignId = QStringLiteral("_design/plmr-access");

// The error of a failed exchange. `notFound` is what a 404 means to the caller.
CloudError errorFromReply(int status, const QByteArray& body, std::optional<double> retryAfter,
                          CloudErrorCode notFound);
// The code of one document's error in a bulk answer ("conflict", "forbidden" …).
CloudErrorCode codeFromDocumentError(const QString& error);

} // namespace sorv::CouchDocuments
