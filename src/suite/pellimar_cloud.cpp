/*
 * Saves, deletes, fetches and shares records through a CloudBackend and turns its answers into one
 * outcome per record. These operations first pass ensureAvailable, which asks about the account
 * until the answer is yes. save and deleteRecords work in batches and match answers to records by
 * recordKey; save also waits out rate limits and makes missing zones again. stateMutex_ guards
 * isAvailable_ and bootstrapped_ and is not held during backend calls, while bootstrapMutex_ is
 * held throughout zone creation. Where both are needed, bootstrapMutex_ is taken first.
 */
#include "suite/pellimar_cloud.h"

#include "platform/base/settings.h"
#include "platform/threads/thread_handoff.h"
#include "suite/cloud_share.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <QThreadPool>

#include <cmath>
#include <cstdio>

namespace sorv {
namespace {

const QString linePrefix = QStringLiteral("plmr-cloud: ");

void printToStandardOutput(const QString& line)
{
    // The line and its newline go out in one write, so lines printed from several threads do not
    // mix. The flush makes them appear at once even when the output is a pipe.
    const QByteArray text = line.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

void sleepFor(double seconds)
{
    QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}

// Seconds with at least one decimal digit: "3.0", "2.5".
QString secondsText(double seconds)
{
    // The shortest form of 3.0 is "3", which gets its ".0" back here. Text with an exponent, such
    // as "1e+20", stays as it is.
    QString text = QString::number(seconds, 'g', QLocale::FloatingPointShortest);
    if (!text.contains('.') && !text.contains('e'))
        text += QStringLiteral(".0");
    return text;
}

bool isZoneMissingCode(CloudErrorCode code)
{
    return code == CloudErrorCode::zoneNotFound || code == CloudErrorCode::userDeletedZone;
}

// The codes that pass with time get a default wait of 3 seconds. No value means that waiting is
// not expected to help, and callers take it as no retry.
std::optional<double> defaultRetryDelay(CloudErrorCode code)
{
    if (code == CloudErrorCode::requestRateLimited || code == CloudErrorCode::zoneBusy ||
        code == CloudErrorCode::serviceUnavailable)
        return 3.0;
    return std::nullopt;
}

// Identifies a record within the result tables. The newlines keep the parts apart, so zone "ab"
// with record "c" differs from zone "a" with record "bc".
QString recordKey(const CloudRecordID& id)
{
    return id.zoneID.ownerName + '\n' + id.zoneID.zoneName + '\n' + id.recordName;
}

// The error of a record the server's answer left out.
CloudItemError unansweredError(const CloudRecordID& id)
{
    return {id, CloudErrorCode::internalError, QStringLiteral("the server did not answer for the record")};
}

void appendZone(std::vector<CloudZoneID>& zones, const CloudZoneID& zone)
{
    if (std::find(zones.begin(), zones.end(), zone) == zones.end())
        zones.push_back(zone);
}

// The zones a zone-missing failure is about: those its records name, else those of the batch.
std::vector<CloudZoneID> missingZones(const CloudError& error, const std::vector<CloudRecord>& batch)
{
    // If the error names no records and the batch touches two zones, both are returned, each once.
    std::vector<CloudZoneID> zones;
    for (const CloudItemError& item : error.partialErrors) {
        if (isZoneMissingCode(item.code))
            appendZone(zones, item.id.zoneID);
    }
    if (zones.empty()) {
        for (const CloudRecord& record : batch)
            appendZone(zones, record.id.zoneID);
    }
    return zones;
}

// Fills in the services left unset; the backend has no default and must be given.
PellimarCloud::Services withDefaults(PellimarCloud::Services services)
{
    Q_ASSERT(services.backend);
    if (!services.print)
        services.print = printToStandardOutput;
    if (!services.wait)
        services.wait = sleepFor;
    if (!services.settings)
        services.settings = [] { return Settings::user(); };
    return services;
}

} // namespace

const QString PellimarCloud::containerID = QStringLiteral("plmr.family.cloud");

// changeFeed_ takes its backend and settings from services_, so services_ has to be declared
// before it and already hold the defaults.
PellimarCloud::PellimarCloud(Services services)
    : services_(withDefaults(std::move(services))),
      changeFeed_(services_.backend, services_.settings, [this](const QString& text) { print(text); })
{
    liveness_->cloud = this;
}

// Taking the mutex waits for an account refresh that is already running from observeAccount.
// Clearing the pointer then turns later ones into no-ops.
PellimarCloud::~PellimarCloud()
{
    QMutexLocker lock(&liveness_->mutex);
    liveness_->cloud = nullptr;
}

void PellimarCloud::observeAccount()
{
    // The handler may outlive this object, so it holds a weak reference to the shared liveness
    // record and never a plain pointer to the object.
    std::weak_ptr<Liveness> weak = liveness_;
    services_.backend->observeAccountChanges([weak] {
        // The account check calls the backend again, so it runs on a pool thread and not inside
        // the backend's own callback.
        QThreadPool::globalInstance()->start(handedOver([weak] {
            const std::shared_ptr<Liveness> liveness = weak.lock();
            if (!liveness)
                return;
            // Held for the whole refresh, so the destructor cannot finish in the middle of it.
            QMutexLocker lock(&liveness->mutex);
            if (liveness->cloud)
                liveness->cloud->refreshAccount();
        }));
    });
}

bool PellimarCloud::isAvailable() const
{
    QMutexLocker lock(&stateMutex_);
    return isAvailable_;
}

// Hands out a copy, which the caller can read without the lock.
QSet<QString> PellimarCloud::bootstrapped() const
{
    QMutexLocker lock(&stateMutex_);
    return bootstrapped_;
}

CloudZoneID PellimarCloud::zoneID(Zone zone)
{
    return {zoneRawValue(zone), CloudZoneID::defaultOwner};
}

void PellimarCloud::print(const QString& text) const
{
    services_.print(linePrefix + text);
}

// checkAccount returns the reason the cloud cannot be used, so no value there means true here.
bool PellimarCloud::refreshAccount()
{
    return !checkAccount();
}

// Asks the backend each time and stores the answer for isAvailable. A check that fails counts as
// unavailable, just like an account in another state. Returns no value when the cloud can be used.
std::optional<CloudError> PellimarCloud::checkAccount()
{
    const CloudResult<CloudAccountStatus> answer = services_.backend->accountStatus();
    std::optional<CloudError> unavailable;
    if (!answer.ok()) {
        unavailable = answer.error();
        print(QStringLiteral("account check failed — ") + answer.error().localizedDescription());
    } else if (answer.value() != CloudAccountStatus::available) {
        const QString status = QString::number(static_cast<int>(answer.value()));
        unavailable = CloudError{
            CloudErrorCode::notAuthenticated, QStringLiteral("cloud library unavailable (%1)").arg(status), {}, {}};
        print(QStringLiteral("cloud library unavailable (%1) — staying local").arg(status));
    }
    QMutexLocker lock(&stateMutex_);
    isAvailable_ = !unavailable;
    return unavailable;
}

// Only a yes is remembered. While the cloud is unavailable each operation asks again, so a later
// sign-in is noticed without a restart; a remembered yes lasts until checkAccount finds otherwise.
std::optional<CloudError> PellimarCloud::ensureAvailable()
{
    if (isAvailable())
        return std::nullopt;
    return checkAccount();
}

// Creates the zones this object has not yet seen created, each once even if the list repeats it.
// Asks for the account afresh and does not rely on the remembered answer.
std::optional<CloudError> PellimarCloud::bootstrapZones(const std::vector<Zone>& zones)
{
    if (std::optional<CloudError> unavailable = checkAccount())
        return unavailable;
    // One creation at a time: two tasks must not both decide a zone is missing and race.
    QMutexLocker creating(&bootstrapMutex_);
    // missing and names are filled in step: the first goes to the backend, the second is
    // remembered and printed.
    std::vector<CloudZoneID> missing;
    QStringList names;
    {
        QMutexLocker lock(&stateMutex_);
        for (Zone zone : zones) {
            const QString name = zoneRawValue(zone);
            if (!bootstrapped_.contains(name) && !names.contains(name)) {
                names.append(name);
                missing.push_back(zoneID(zone));
            }
        }
    }
    if (missing.empty())
        return std::nullopt;
    // stateMutex_ is free during this call, so isAvailable() and bootstrapped() do not wait for
    // the network. On failure no zone is remembered, and the next call tries the same ones again.
    if (std::optional<CloudError> error = services_.backend->saveZones(missing)) {
        print(QStringLiteral("zone bootstrap failed — ") + error->localizedDescription());
        return error;
    }
    {
        QMutexLocker lock(&stateMutex_);
        for (const QString& name : names)
            bootstrapped_.insert(name);
    }
    print(QStringLiteral("zones ready — ") + names.join(QStringLiteral(", ")));
    return std::nullopt;
}

// The server's own wait wins if it is a finite number of zero or more, and then the code does not
// matter. A wait of -1 is ignored: with requestRateLimited the result is 3 seconds, with
// permissionFailure there is none.
std::optional<double> PellimarCloud::retryDelay(const CloudError& error)
{
    if (error.retryAfterSeconds && std::isfinite(*error.retryAfterSeconds) && *error.retryAfterSeconds >= 0)
        return *error.retryAfterSeconds;
    return defaultRetryDelay(error.code);
}

bool PellimarCloud::isZoneMissing(const CloudError& error)
{
    if (isZoneMissingCode(error.code))
        return true;
    return std::any_of(error.partialErrors.begin(), error.partialErrors.end(),
                       [](const CloudItemError& item) { return item.code == CloudErrorCode::zoneNotFound; });
}

// Returns false when none of the zones can be made here. True means that creation was attempted,
// not that it worked; the caller's next save shows that.
bool PellimarCloud::recreateZones(const std::vector<CloudZoneID>& zones)
{
    {
        QMutexLocker lock(&stateMutex_);
        // bootstrapZones skips the names it remembers, so a zone that vanished from the server
        // would not be made again without this. Forgetting them all costs at most a repeated
        // creation request for the others.
        bootstrapped_.clear();
    }
    std::vector<Zone> ours;
    for (const CloudZoneID& id : zones) {
        // Another user's zone is theirs to create.
        if (id.ownerName != CloudZoneID::defaultOwner)
            continue;
        if (const std::optional<Zone> zone = zoneFromRawValue(id.zoneName))
            ours.push_back(*zone);
    }
    if (ours.empty())
        return false;
    bootstrapZones(ours);
    return true;
}

// Gives one result per input record, in input order. With a batchSize of 100, 250 records would go
// as 0 to 99, 100 to 199 and 200 to 249, and a failed batch does not stop the next. The call as a
// whole fails only when the cloud is unavailable. Records with the same id share one outcome.
CloudResult<std::vector<CloudRecordResult>> PellimarCloud::save(const std::vector<CloudRecord>& records,
                                                                CloudDatabase database)
{
    if (std::optional<CloudError> unavailable = ensureAvailable())
        return *unavailable;
    SaveOutcomes outcomes;
    for (size_t start = 0; start < records.size(); start += batchSize) {
        const size_t end = std::min(records.size(), start + size_t(batchSize));
        saveBatch(std::vector<CloudRecord>(records.begin() + start, records.begin() + end), database, outcomes);
    }
    std::vector<CloudRecordResult> results;
    results.reserve(records.size());
    for (const CloudRecord& record : records)
        results.push_back(outcomes.value(recordKey(record.id),
                                         CloudRecordResult{record.id, std::nullopt, unansweredError(record.id)}));
    return results;
}

// Sends the batch, then in each further round only the records worth another try, and writes final
// outcomes as they become known. A record left without one is reported by save() as unanswered.
void PellimarCloud::saveBatch(std::vector<CloudRecord> pending, CloudDatabase database, SaveOutcomes& outcomes)
{
    const auto fail = [&outcomes](const CloudRecordID& id, CloudErrorCode code, const QString& description) {
        outcomes.insert(recordKey(id), {id, std::nullopt, CloudItemError{id, code, description}});
    };
    // pending no longer holds records settled in earlier rounds, so their outcomes stay as they
    // were.
    const auto failAll = [&](const CloudError& error) {
        for (const CloudRecord& record : pending)
            fail(record.id, error.code, error.localizedDescription());
    };
    const auto giveUp = [&](const CloudError& error) {
        print(QStringLiteral("save failed — %1 (gave up after %2 retries)")
                  .arg(error.localizedDescription())
                  .arg(maxRetries));
        failAll(error);
    };
    // Waits and zone creation draw on the same count. If maxRetries were 3, there would be at most
    // four requests: the first and three retries.
    for (int retries = 0; !pending.empty(); ++retries) {
        const bool mayRetry = retries < maxRetries;
        // Under changedKeys the server's fields that a record does not carry are kept.
        const CloudResult<CloudModifyResults> result =
            services_.backend->modifyRecords(database, pending, {}, CloudSavePolicy::changedKeys, true);

        if (!result.ok()) {
            const CloudError& error = result.error();
            // Tested before the missing zone, so an error that carries a usable wait is waited out
            // whatever its code.
            if (const std::optional<double> delay = retryDelay(error)) {
                if (!mayRetry)
                    return giveUp(error);
                print(QStringLiteral("rate limited — retrying in %1s").arg(secondsText(*delay)));
                services_.wait(*delay);
                continue;
            }
            if (isZoneMissing(error)) {
                if (!mayRetry)
                    return giveUp(error);
                print(QStringLiteral("zone missing — recreating"));
                // Nothing here can make these zones, so another try would meet the same error.
                if (!recreateZones(missingZones(error, pending)))
                    return failAll(error);
                continue;
            }
            print(QStringLiteral("save failed — ") + error.localizedDescription());
            return failAll(error);
        }

        // The request went through; records that failed for a passing reason go again, the
        // others are reported one by one.
        QHash<QString, CloudItemError> again; // with the error that sends each again
        QSet<QString> heldBack; // failed only because another record of their zone did
        std::vector<CloudZoneID> zonesToMake;
        std::optional<double> delay;
        std::vector<CloudItemError> failures;
        for (const CloudRecordResult& item : result.value().saves) {
            if (item.record) {
                outcomes.insert(recordKey(item.id), item);
                continue;
            }
            if (!item.error)
                continue; // left without an answer: save() reports it so
            const CloudItemError& error = *item.error;
            if (isZoneMissingCode(error.code)) {
                again.insert(recordKey(item.id), error);
                appendZone(zonesToMake, item.id.zoneID);
            } else if (const std::optional<double> wait = defaultRetryDelay(error.code)) {
                again.insert(recordKey(item.id), error);
                // One wait serves the whole round, so the longest is kept.
                delay = std::max(delay.value_or(0.0), *wait);
            } else if (error.code == CloudErrorCode::batchRequestFailed) {
                // Entered in both places because it is not yet known whether the record that held
                // this one back will be sent again.
                heldBack.insert(recordKey(item.id));
                failures.push_back(error);
            } else {
                failures.push_back(error);
            }
        }
        // If A fails with zoneBusy and B with batchRequestFailed, both go again. Had A failed with
        // serverRecordChanged and no other record been retried, both would be reported as failed.
        // On the last round the held-back records are reported with their own error.
        if (!again.isEmpty() && mayRetry) {
            for (const CloudItemError& error : failures)
                if (heldBack.contains(recordKey(error.id)))
                    again.insert(recordKey(error.id), error);
        }
        for (const CloudItemError& error : failures) {
            if (again.contains(recordKey(error.id)))
                continue;
            print(QStringLiteral("record %1 not saved — %2").arg(error.id.recordName, error.description));
            fail(error.id, error.code, error.description);
        }
        if (again.isEmpty())
            return;
        if (!mayRetry) {
            // Walks pending because a QHash has no fixed order; the messages then follow the order
            // of the records.
            for (const CloudRecord& record : pending) {
                const auto it = again.constFind(recordKey(record.id));
                if (it == again.cend())
                    continue;
                const QString text = QStringLiteral("gave up after %1 retries").arg(maxRetries);
                print(QStringLiteral("record %1 not saved — %2").arg(record.id.recordName, text));
                fail(record.id, it->code, it->description + QStringLiteral(" (") + text + ')');
            }
            return;
        }
        // The next round holds just the records in again, in their old order, so a saved record is
        // not sent twice.
        std::vector<CloudRecord> next;
        for (CloudRecord& record : pending) {
            if (again.contains(recordKey(record.id)))
                next.push_back(std::move(record));
        }
        pending = std::move(next);
        // One round can meet both kinds of failure: the zones are made first, then a single wait
        // comes before the next request.
        if (!zonesToMake.empty()) {
            print(QStringLiteral("zone missing — recreating"));
            recreateZones(zonesToMake);
        }
        if (delay) {
            print(QStringLiteral("rate limited — retrying in %1s").arg(secondsText(*delay)));
            services_.wait(*delay);
        }
    }
}

// Gives one result per id, in the order of ids. Unlike save it does not retry: a failed request
// marks each id of its batch with the error, and the next batch still goes out.
CloudResult<std::vector<CloudDeleteResult>> PellimarCloud::deleteRecords(const std::vector<CloudRecordID>& ids,
                                                                         CloudDatabase database)
{
    if (std::optional<CloudError> unavailable = ensureAvailable())
        return *unavailable;
    std::vector<CloudDeleteResult> results;
    results.reserve(ids.size());
    for (size_t start = 0; start < ids.size(); start += batchSize) {
        const size_t end = std::min(ids.size(), start + size_t(batchSize));
        const std::vector<CloudRecordID> batch(ids.begin() + start, ids.begin() + end);
        const CloudResult<CloudModifyResults> result =
            services_.backend->modifyRecords(database, {}, batch, CloudSavePolicy::ifServerRecordUnchanged, true);
        if (!result.ok()) {
            const CloudError& error = result.error();
            print(QStringLiteral("delete failed — ") + error.localizedDescription());
            for (const CloudRecordID& id : batch)
                results.push_back({id, CloudItemError{id, error.code, error.localizedDescription()}});
            continue;
        }
        // Answers are looked up by key, so the backend may return them in another order or leave
        // some out.
        QHash<QString, CloudDeleteResult> answered;
        for (const CloudDeleteResult& item : result.value().deletes) {
            CloudDeleteResult outcome = item;
            // A record that is gone already is what the caller asked for.
            if (item.error && item.error->code == CloudErrorCode::unknownItem)
                outcome.error.reset();
            else if (item.error)
                print(QStringLiteral("record %1 not deleted — %2").arg(item.id.recordName, item.error->description));
            answered.insert(recordKey(item.id), outcome);
        }
        for (const CloudRecordID& id : batch)
            results.push_back(answered.value(recordKey(id), CloudDeleteResult{id, unansweredError(id)}));
    }
    return results;
}

// ---- Zone changes, assets and shares ----

QString PellimarCloud::tokenKey(Zone zone)
{
    return CloudChangeFeed::tokenKey(zone);
}

std::optional<QByteArray> PellimarCloud::loadToken(Zone zone) const
{
    return changeFeed_.loadToken(zone);
}

void PellimarCloud::saveToken(const std::optional<QByteArray>& token, Zone zone)
{
    changeFeed_.saveToken(token, zone);
}

bool PellimarCloud::isChangeTokenExpired(const CloudError& error)
{
    return CloudChangeFeed::isChangeTokenExpired(error);
}

CloudResult<PellimarCloud::Changes> PellimarCloud::fetchChanges(Zone zone, CloudDatabase database)
{
    // changeFeed_ holds the backend itself and does not come past ensureAvailable, so the check
    // belongs here.
    if (std::optional<CloudError> unavailable = ensureAvailable())
        return *unavailable;
    return changeFeed_.fetch(zone, zoneID(zone), database);
}

// The absolute path keeps the asset valid if the working directory changes before the save. The
// file is neither opened nor checked here.
CloudAsset PellimarCloud::makeAsset(const QString& filePath)
{
    return {QFileInfo(filePath).absoluteFilePath()};
}

// Returns the destination on success and no value for a missing asset, an empty path or a failed
// copy.
std::optional<QString> PellimarCloud::copyAsset(const std::optional<CloudAsset>& asset, const QString& destination)
{
    if (!asset || asset->filePath.isEmpty())
        return std::nullopt;
    // QFile::copy does not overwrite, so an existing file has to go first. The destination must
    // therefore not be the asset's own file.
    QFile::remove(destination);
    QFile source(asset->filePath);
    if (!source.copy(destination)) {
        print(QStringLiteral("asset copy failed — ") + source.errorString());
        return std::nullopt;
    }
    return destination;
}

// Expects at least one record, with the share last. Sends the request once, without the retries of
// save. failureText only introduces the printed line and is not part of the returned error.
CloudResult<CloudRecord> PellimarCloud::saveShare(const std::vector<CloudRecord>& records, const QString& failureText)
{
    const CloudResult<CloudModifyResults> result = services_.backend->modifyRecords(
        CloudDatabase::privateDB, records, {}, CloudSavePolicy::ifServerRecordUnchanged, true);
    if (!result.ok()) {
        print(failureText + result.error().localizedDescription());
        return result.error();
    }
    // The share is the last record; it counts only when every record was saved.
    std::optional<CloudRecord> share;
    for (const CloudRecordResult& item : result.value().saves) {
        if (item.error) {
            print(failureText + item.error->description);
            // The failing record also goes into partialErrors, so the caller can tell the root
            // from the share.
            return CloudError{item.error->code, item.error->description, {}, {*item.error}};
        }
        if (item.record && item.id == records.back().id)
            share = item.record;
    }
    if (share)
        return *share;
    const QString missing = QStringLiteral("the server did not report the share as saved");
    print(failureText + missing);
    return CloudError{CloudErrorCode::internalError, missing, {}, {}};
}

CloudResult<CloudRecord> PellimarCloud::shareZone(Zone zone, const QString& title)
{
    if (std::optional<CloudError> unavailable = ensureAvailable())
        return *unavailable;
    // The share is a record in the zone, so the zone has to exist first. For a zone already
    // remembered this costs just an account check.
    bootstrapZones({zone});
    return saveShare({CloudShare::zoneShare(zoneID(zone), title)}, QStringLiteral("zone share failed — "));
}

CloudResult<CloudRecord> PellimarCloud::shareRecord(const CloudRecord& record, const QString& title)
{
    if (std::optional<CloudError> unavailable = ensureAvailable())
        return *unavailable;
    // The root travels in the same request as its share, and the share stands last, as saveShare
    // expects.
    return saveShare({record, CloudShare::recordShare(record, title)}, QStringLiteral("record share failed — "));
}

} // namespace sorv
