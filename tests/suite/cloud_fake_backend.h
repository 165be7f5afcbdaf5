#pragma once

#include "suite/cloud_backend.h"

#include <QMutex>

#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace sorv::test {

// An in-memory cloud database with faults on demand: queued request errors per kind of
// request, per-record errors, a page size for change requests, dropped zones and expired
// tokens. It keeps a log of the requests it was sent. Any thread.
class FakeCloudBackend final : public CloudBackend {
public:
    CloudResult<CloudAccountStatus> accountStatus() override;
    void observeAccountChanges(std::function<void()> handler) override;
    std::optional<CloudError> saveZones(const std::vector<CloudZoneID>& zones) override;
    CloudResult<CloudModifyResults> modifyRecords(CloudDatabase database, const std::vector<CloudRecord>& save,
                                                  const std::vector<CloudRecordID>& remove, CloudSavePolicy policy,
                                                  bool atomic) override;
    CloudResult<CloudZoneChanges> zoneChanges(CloudDatabase database, const CloudZoneID& zone,
                                              const std::optional<QByteArray>& token) override;

    // Set-up and faults.
    void setAccount(CloudResult<CloudAccountStatus> answer);
    // Tells every account observer, as the platform would after a sign-in or sign-out.
    void changeAccount(CloudResult<CloudAccountStatus> answer);
    void failNextModify(CloudError error);
    void failNextZoneSave(CloudError error);
    void failNextChanges(CloudError error);
    // Called for every record of a save; an error fails that record alone.
    void setRecordFault(std::function<std::optional<CloudItemError>(const CloudRecord&)> fault);
    void setChangesPageSize(int size);
    void dropZone(const QString& zoneName);
    // Every token handed out so far is refused from now on.
    void expireTokens();

    // What happened.
    int accountChecks() const;
    std::vector<std::vector<QString>> modifyRequests() const; // record names (or ids deleted) per request
    std::vector<std::vector<QString>> zoneRequests() const;
    std::vector<std::optional<QByteArray>> changeRequests() const;
    std::vector<QString> recordNames(const QString& zoneName) const;
    int writesOf(const QString& recordName) const;

private:
    struct Change {
        int seq;
        QString recordName;
        bool deleted;
    };
    struct Zone {
        std::map<QString, CloudRecord> records;
        std::vector<Change> log;
        int seq = 0;
    };

    std::optional<CloudError> takeFault(std::deque<CloudError>& queue);
    void record(Zone& zone, const QString& name, bool deleted);

    mutable QMutex mutex_;
    CloudResult<CloudAccountStatus> account_ = CloudAccountStatus::available;
    std::deque<CloudError> modifyFaults_, zoneFaults_, changeFaults_;
    std::function<std::optional<CloudItemError>(const CloudRecord&)> recordFault_;
    std::vector<std::function<void()>> accountObservers_;
    int pageSize_ = 1 << 30;
    int epoch_ = 1;
    int nextTag_ = 1;
    std::map<QString, Zone> zones_;
    std::map<QString, int> writes_;
    int accountChecks_ = 0;
    std::vector<std::vector<QString>> modifyRequests_, zoneRequests_;
    std::vector<std::optional<QByteArray>> changeRequests_;
};

} // namespace sorv::test
