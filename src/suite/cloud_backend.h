#pragma once

#include "suite/cloud_error.h"
#include "suite/cloud_record.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <vector>

namespace sorv {

// The user's own records, or the records other users share with them.
enum class CloudDatabase { privateDB, sharedDB };

// How a save meets the record already on the server.
enum class CloudSavePolicy {
    // Refused (server record changed) unless the record's change tag is the server's.
    ifServerRecordUnchanged,
    // The record's fields and assets are laid over the server's; other fields stay.
    changedKeys,
    // The record replaces the server's whole.
    allKeys,
};

// The integer values are the ones the account check prints.
enum class CloudAccountStatus : int {
    couldNotDetermine = 0,
    available = 1,
    restricted = 2,
    noAccount = 3,
    temporarilyUnavailable = 4,
};

// The outcome for one record: the record as saved or fetched, or its error.
struct CloudRecordResult {
    CloudRecordID id;
    std::optional<CloudRecord> record;
    std::optional<CloudItemError> error;
};

struct CloudDeleteResult {
    CloudRecordID id;
    std::optional<CloudItemError> error;
};

struct CloudModifyResults {
    std::vector<CloudRecordResult> saves; // in the order asked
    std::vector<CloudDeleteResult> deletes;
};

struct CloudZoneChanges {
    std::vector<CloudRecordResult> changes; // in server order
    std::vector<CloudRecordID> deletions;
    QByteArray token; // where the next request continues
    bool moreComing = false; // a further request from `token` has more
};

// The cloud database the module talks to. Every call blocks until the server has answered and
// may be made from any thread; an implementation serialises what it must itself.
class CloudBackend {
public:
    virtual ~CloudBackend() = default;

    virtual CloudResult<CloudAccountStatus> accountStatus() = 0;
    // Calls `handler`, on any thread, whenever the account may have changed; each call adds one.
    virtual void observeAccountChanges(std::function<void()> handler) = 0;
    // Creates the zones in the private database; zones that exist already are left as they are.
    virtual std::optional<CloudError> saveZones(const std::vector<CloudZoneID>& zones) = 0;
    // With `atomic`, a zone's records are all saved or none is (the others then fail with
    // batchRequestFailed); zones are never atomic with each other.
    virtual CloudResult<CloudModifyResults> modifyRecords(CloudDatabase database, const std::vector<CloudRecord>& save,
                                                          const std::vector<CloudRecordID>& remove,
                                                          CloudSavePolicy policy, bool atomic) = 0;
    // The changes of a zone after `token` (from the beginning without one).
    virtual CloudResult<CloudZoneChanges> zoneChanges(CloudDatabase database, const CloudZoneID& zone,
                                                      const std::optional<QByteArray>& token) = 0;
};

} // namespace sorv
