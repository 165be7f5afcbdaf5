/*
 * Answers cloud requests from memory, so that tests can play the server and its failures. The
 * requests for zones, records and changes are first noted and then refused with the next queued
 * fault, if one waits, before zones_ is touched. A save or delete that succeeds is appended to its
 * zone's log, and zoneChanges replays that log from the position held in the caller's token. All
 * of this state is guarded by mutex_, which takeFault and record expect their caller to hold.
 */
#include "cloud_fake_backend.h"

namespace sorv::test {

// Takes one error off the front, so a queued fault hits a single request, in the order queued, and
// later requests work again. Locking mutex_ here would deadlock: the callers hold it and QMutex is
// not recursive by default.
std::optional<CloudError> FakeCloudBackend::takeFault(std::deque<CloudError>& queue)
{
    if (queue.empty())
        return std::nullopt;
    CloudError error = queue.front();
    queue.pop_front();
    return error;
}

// The counter is raised before use, so a zone's first change has seq 1 and a position of 0 means
// "from the start".
void FakeCloudBackend::record(Zone& zone, const QString& name, bool deleted)
{
    zone.log.push_back({++zone.seq, name, deleted});
}

CloudResult<CloudAccountStatus> FakeCloudBackend::accountStatus()
{
    QMutexLocker lock(&mutex_);
    ++accountChecks_;
    return account_;
}

std::optional<CloudError> FakeCloudBackend::saveZones(const std::vector<CloudZoneID>& zones)
{
    QMutexLocker lock(&mutex_);
    std::vector<QString> names;
    for (const CloudZoneID& zone : zones)
        names.push_back(zone.zoneName);
    // Noted before the fault is looked up, so refused requests show in zoneRequests() too.
    zoneRequests_.push_back(names);
    if (std::optional<CloudError> fault = takeFault(zoneFaults_))
        return fault;
    // Indexing creates a missing zone and leaves an existing one with its records and log.
    for (const QString& name : names)
        zones_[name];
    return std::nullopt;
}

// The database and the last flag have no effect here: records succeed or fail one by one. Only
// saves are checked for a missing zone; a delete in a missing zone gets unknownItem for its own
// id.
CloudResult<CloudModifyResults> FakeCloudBackend::modifyRecords(CloudDatabase, const std::vector<CloudRecord>& save,
                                                                const std::vector<CloudRecordID>& remove,
                                                                CloudSavePolicy policy, bool)
{
    QMutexLocker lock(&mutex_);
    std::vector<QString> names;
    for (const CloudRecord& r : save)
        names.push_back(r.id.recordName);
    for (const CloudRecordID& id : remove)
        names.push_back(id.recordName);
    modifyRequests_.push_back(names);
    if (std::optional<CloudError> fault = takeFault(modifyFaults_))
        return *fault;

    // Like the real service, a missing zone fails the whole request, naming the records.
    CloudError missing{CloudErrorCode::partialFailure, QStringLiteral("partial failure"), {}, {}};
    for (const CloudRecord& r : save) {
        if (!zones_.count(r.id.zoneID.zoneName))
            missing.partialErrors.push_back({r.id, CloudErrorCode::zoneNotFound, QStringLiteral("zone not found")});
    }
    if (!missing.partialErrors.empty())
        return missing;

    CloudModifyResults out;
    for (const CloudRecord& r : save) {
        // The fault handler runs with mutex_ held, so it must not call back into this backend.
        if (recordFault_) {
            if (std::optional<CloudItemError> error = recordFault_(r)) {
                out.saves.push_back({r.id, std::nullopt, error});
                continue;
            }
        }
        Zone& zone = zones_[r.id.zoneID.zoneName];
        CloudRecord stored = r;
        auto existing = zone.records.find(r.id.recordName);
        // Merges by key: fields that were not sent keep their stored value, and sent ones replace
        // it. Under the other policies the sent record replaces the stored one whole.
        if (existing != zone.records.end() && policy == CloudSavePolicy::changedKeys) {
            stored.fields = existing->second.fields;
            for (auto it = r.fields.begin(); it != r.fields.end(); ++it)
                stored.fields.insert(it.key(), it.value());
        }
        // A new record must come without a tag, and a stored one with the tag it has now. If "t1"
        // is stored, a save with an empty tag is refused.
        if (policy == CloudSavePolicy::ifServerRecordUnchanged &&
            (existing == zone.records.end() ? !r.changeTag.isEmpty() : existing->second.changeTag != r.changeTag)) {
            out.saves.push_back(
                {r.id, std::nullopt, CloudItemError{r.id, CloudErrorCode::serverRecordChanged, "record changed"}});
            continue;
        }
        // The tag counter is shared by all zones, so two writes do not get the same tag.
        stored.changeTag = QStringLiteral("t%1").arg(nextTag_++);
        zone.records[r.id.recordName] = stored;
        ++writes_[r.id.recordName];
        record(zone, r.id.recordName, false);
        out.saves.push_back({r.id, stored, std::nullopt});
    }
    for (const CloudRecordID& id : remove) {
        auto zone = zones_.find(id.zoneID.zoneName);
        if (zone == zones_.end() || !zone->second.records.erase(id.recordName)) {
            out.deletes.push_back({id, CloudItemError{id, CloudErrorCode::unknownItem, QStringLiteral("no record")}});
            continue;
        }
        record(zone->second, id.recordName, true);
        out.deletes.push_back({id, std::nullopt});
    }
    return out;
}

CloudResult<CloudZoneChanges> FakeCloudBackend::zoneChanges(CloudDatabase, const CloudZoneID& zoneID,
                                                            const std::optional<QByteArray>& token)
{
    QMutexLocker lock(&mutex_);
    changeRequests_.push_back(token);
    if (std::optional<CloudError> fault = takeFault(changeFaults_))
        return *fault;
    auto found = zones_.find(zoneID.zoneName);
    if (found == zones_.end())
        return CloudError{CloudErrorCode::zoneNotFound, QStringLiteral("zone not found"), {}, {}};
    int since = 0;
    if (token) {
        const QList<QByteArray> parts = token->split(':');
        if (parts.size() != 3 || parts[0] != "fake" || parts[1].toInt() != epoch_)
            return CloudError{CloudErrorCode::changeTokenExpired, QStringLiteral("change token expired"), {}, {}};
        since = parts[2].toInt();
    }
    const Zone& zone = found->second;
    CloudZoneChanges out;
    // Starting from since means a fetch with nothing new hands back the same position.
    int last = since;
    int taken = 0;
    for (const Change& change : zone.log) {
        if (change.seq <= since)
            continue;
        // Tested only once a further change is at hand, so moreComing is not set when the log ends
        // exactly at a full page. With a page size of 100, 401 changes take five pages, the last
        // holding one.
        if (taken == pageSize_) {
            out.moreComing = true;
            break;
        }
        ++taken;
        last = change.seq;
        const CloudRecordID id{change.recordName, zoneID};
        auto current = zone.records.find(change.recordName);
        // The log holds names, not contents. A save whose record has since been removed is
        // reported as a deletion, and a record saved twice appears twice with its current
        // contents.
        if (change.deleted || current == zone.records.end())
            out.deletions.push_back(id);
        else
            out.changes.push_back({id, current->second, std::nullopt});
    }
    out.token = QByteArray("fake:") + QByteArray::number(epoch_) + ':' + QByteArray::number(last);
    return out;
}

void FakeCloudBackend::setAccount(CloudResult<CloudAccountStatus> answer)
{
    QMutexLocker lock(&mutex_);
    account_ = std::move(answer);
}

void FakeCloudBackend::observeAccountChanges(std::function<void()> handler)
{
    QMutexLocker lock(&mutex_);
    accountObservers_.push_back(std::move(handler));
}

void FakeCloudBackend::changeAccount(CloudResult<CloudAccountStatus> answer)
{
    std::vector<std::function<void()>> observers;
    {
        QMutexLocker lock(&mutex_);
        account_ = std::move(answer);
        observers = accountObservers_;
    }
    // Called from a copy and without the lock, because an observer may ask accountStatus(), which
    // takes mutex_. The new answer is already in place by then.
    for (const auto& observer : observers)
        observer();
}

void FakeCloudBackend::failNextModify(CloudError error)
{
    QMutexLocker lock(&mutex_);
    modifyFaults_.push_back(std::move(error));
}

void FakeCloudBackend::failNextZoneSave(CloudError error)
{
    QMutexLocker lock(&mutex_);
    zoneFaults_.push_back(std::move(error));
}

void FakeCloudBackend::failNextChanges(CloudError error)
{
    QMutexLocker lock(&mutex_);
    changeFaults_.push_back(std::move(error));
}

void FakeCloudBackend::setRecordFault(std::function<std::optional<CloudItemError>(const CloudRecord&)> fault)
{
    QMutexLocker lock(&mutex_);
    recordFault_ = std::move(fault);
}

// The size must be above 0: at 0 a page takes no change, so its token would not move on while
// moreComing stays set.
void FakeCloudBackend::setChangesPageSize(int size)
{
    QMutexLocker lock(&mutex_);
    pageSize_ = size;
}

void FakeCloudBackend::dropZone(const QString& zoneName)
{
    QMutexLocker lock(&mutex_);
    zones_.erase(zoneName);
}

// Tokens carry the epoch, so "fake:1:3" is refused once epoch_ is 2. The logs stay, and a fetch
// without a token replays them from the start.
void FakeCloudBackend::expireTokens()
{
    QMutexLocker lock(&mutex_);
    ++epoch_;
}

int FakeCloudBackend::accountChecks() const
{
    QMutexLocker lock(&mutex_);
    return accountChecks_;
}

std::vector<std::vector<QString>> FakeCloudBackend::modifyRequests() const
{
    QMutexLocker lock(&mutex_);
    return modifyRequests_;
}

std::vector<std::vector<QString>> FakeCloudBackend::zoneRequests() const
{
    QMutexLocker lock(&mutex_);
    return zoneRequests_;
}

std::vector<std::optional<QByteArray>> FakeCloudBackend::changeRequests() const
{
    QMutexLocker lock(&mutex_);
    return changeRequests_;
}

// Names come in the map's sorted order, not in the order saved; an unknown zone gives an empty
// list.
std::vector<QString> FakeCloudBackend::recordNames(const QString& zoneName) const
{
    QMutexLocker lock(&mutex_);
    std::vector<QString> out;
    auto zone = zones_.find(zoneName);
    if (zone != zones_.end()) {
        for (const auto& [name, _] : zone->second.records)
            out.push_back(name);
    }
    return out;
}

// Counts successful saves by record name alone, so equal names in two zones share one count.
int FakeCloudBackend::writesOf(const QString& recordName) const
{
    QMutexLocker lock(&mutex_);
    auto it = writes_.find(recordName);
    return it == writes_.end() ? 0 : it->second;
}

} // namespace sorv::test
