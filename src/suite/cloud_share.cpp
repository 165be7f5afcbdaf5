/*
 * Builds share records and reads or rewrites their participant list. A share is an ordinary
 * CloudRecord, so its title, root and participants live in its JSON fields, and the helpers work
 * on the record they are given without contacting the server.
 */
#include "suite/cloud_share.h"

#include <QJsonArray>
#include <QUuid>

namespace sorv::CloudShare {
namespace {

const QString nameKey = QStringLiteral("name");
const QString writeKey = QStringLiteral("write");

} // namespace

CloudRecord zoneShare(const CloudZoneID& zone, const QString& title)
{
    CloudRecord share;
    share.id = {zoneShareName, zone};
    share.recordType = recordType;
    share.fields.insert(titleField, title);
    return share;
}

// Two shares of one root are separate records because of the fresh id. The share goes into the
// root's zone and refers to the root by record name alone.
CloudRecord recordShare(const CloudRecord& root, const QString& title)
{
    CloudRecord share;
    share.id = {QStringLiteral("plmr.share.") + QUuid::createUuid().toString(QUuid::WithoutBraces), root.id.zoneID};
    share.recordType = recordType;
    share.fields.insert(titleField, title);
    share.fields.insert(rootField, root.id.recordName);
    return share;
}

bool isShare(const CloudRecord& record)
{
    return record.recordType == recordType;
}

bool isZoneShare(const CloudRecord& record)
{
    return isShare(record) && record.id.recordName == zoneShareName;
}

// Entries without a name are dropped, and a missing or non-boolean write right reads as false.
std::vector<Participant> participants(const CloudRecord& share)
{
    std::vector<Participant> out;
    for (const QJsonValue& value : share.fields.value(participantsField).toArray()) {
        const QJsonObject object = value.toObject();
        const QString name = object.value(nameKey).toString();
        if (!name.isEmpty())
            out.push_back({name, object.value(writeKey).toBool()});
    }
    return out;
}

// Rebuilds the list from what participants() accepts, in the same order. Adding u1 with the write
// right to a list where u1 may only read changes that entry, and no second one appears.
void addParticipant(CloudRecord& share, const Participant& participant)
{
    QJsonArray list;
    bool replaced = false;
    for (const Participant& p : participants(share)) {
        const bool same = p.userName == participant.userName;
        replaced = replaced || same;
        list.append(QJsonObject{{nameKey, p.userName}, {writeKey, same ? participant.canWrite : p.canWrite}});
    }
    if (!replaced)
        list.append(QJsonObject{{nameKey, participant.userName}, {writeKey, participant.canWrite}});
    share.fields.insert(participantsField, list);
}

} // namespace sorv::CloudShare
