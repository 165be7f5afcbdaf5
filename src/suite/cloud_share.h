#pragma once

#include "suite/cloud_record.h"

#include <QString>

#include <vector>

namespace sorv {

// A share is a record of its own type in the shared zone: a zone share has a fixed record name
// and covers the whole zone, a record share names its root record. Saving a share decides who
// may read (every participant) and who may also write (participants with `canWrite`).
namespace CloudShare {

inline const QString recordType = QStringLiteral("plmr.share");
inline const QString zoneShareName = QStringLiteral("plmr.zoneshare");
inline const QString titleField = QStringLiteral("title");
inline const QString rootField = QStringLiteral("root");
inline const QString participantsField = QStringLiteral("participants");

struct Participant {
    QString userName;
    bool canWrite = false;

    bool operator==(const Participant&) const = default;
};

CloudRecord zoneShare(const CloudZoneID& zone, const QString& title);
// A share rooted at the record; its name is made fresh each time.
CloudRecord recordShare(const CloudRecord& root, const QString& title);

bool isShare(const CloudRecord& record);
bool isZoneShare(const CloudRecord& record);
std::vector<Participant> participants(const CloudRecord& share);
// Adds the participant, or changes the write right of one already there.
void addParticipant(CloudRecord& share, const Participant& participant);

} // namespace CloudShare
} // namespace sorv
