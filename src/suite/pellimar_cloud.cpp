#include "suite/pellimar_cloud.h"

#include "platform/settings.h"
#include "platform/thread_handoff.h"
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
    QString text = QString::number(seconds, 'g', QLocale::FloatingPointShortest);
    if (!text.contains('.') && !text.contains('e'))
        text += QStringLiteral(".0");
    return text;
}

bool isZoneMissingCode(CloudErrorCode code)
{
    return code == CloudErrorCode::zoneNotFound || code == CloudErrorCode::userDeletedZone;
}

std::optional<double> defaultRetryDelay(CloudErrorCode code)
{
    if (code == CloudErrorCode::requestRateLimited || code == CloudErrorCode::zoneBusy ||
        code == CloudErrorCode::serviceUnavailable)
        return 3.0;
    return std::nullopt;
}

QString recordKey(const CloudRecordID& id)
{
    return id.zoneID.ownerName + '\n' + id.zoneID.zoneName + '\n' + id.recordName;
}

void appendZone(std::vector<CloudZoneID>& zones, const CloudZoneID& zone)
{
    if (std::find(zones.begin(), zones.end(), zone) == zones.end())
        zones.push_back(zone);
}

// The zones a zone-missing failure is about: those its records name, else those of the batch.
std::vector<CloudZoneID> missingZones(const CloudError& error, const std::vector<CloudRecord>& batch)
{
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

PellimarCloud::PellimarCloud(Services services)
    : services_(withDefaults(std::move(services))),
      changeFeed_(services_.backend, services_.settings, [this](const QString& text) { print(text); })
{
    liveness_->cloud = this;
}

PellimarCloud::~PellimarCloud()
{
    QMutexLocker lock(&liveness_->mutex);
    liveness_->cloud = nullptr;
}

void PellimarCloud::observeAccount()
{
    std::weak_ptr<Liveness> weak = liveness_;
    services_.backend->observeAccountChanges([weak] {
        QThreadPool::globalInstance()->start(handedOver([weak] {
            const std::shared_ptr<Liveness> liveness = weak.lock();
            if (!liveness)
                return;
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

bool PellimarCloud::refreshAccount()
{
    const CloudResult<CloudAccountStatus> answer = services_.backend->accountStatus();
    bool available = false;
    if (answer.ok()) {
        available = answer.value() == CloudAccountStatus::available;
        if (!available)
            print(QStringLiteral("cloud library unavailable (%1) — staying local").arg(static_cast<int>(answer.value())));
    } else {
        print(QStringLiteral("account check failed — ") + answer.error().localizedDescription());
    }
    QMutexLocker lock(&stateMutex_);
    isAvailable_ = available;
    return available;
}

bool PellimarCloud::ensureAvailable()
{
    return isAvailable() || refreshAccount();
}

void PellimarCloud::bootstrapZones(const std::vector<Zone>& zones)
{
    if (!refreshAccount())
        return;
    // One creation at a time: two tasks must not both decide a zone is missing and race.
    QMutexLocker creating(&bootstrapMutex_);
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
        return;
    if (const std::optional<CloudError> error = services_.backend->saveZones(missing)) {
        print(QStringLiteral("zone bootstrap failed — ") + error->localizedDescription());
        return;
    }
    {
        QMutexLocker lock(&stateMutex_);
        for (const QString& name : names)
            bootstrapped_.insert(name);
    }
    print(QStringLiteral("zones ready — ") + names.join(QStringLiteral(", ")));
}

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

bool PellimarCloud::recreateZones(const std::vector<CloudZoneID>& zones)
{
    {
        QMutexLocker lock(&stateMutex_);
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

std::vector<CloudRecord> PellimarCloud::save(const std::vector<CloudRecord>& records, CloudDatabase database)
{
    if (!ensureAvailable())
        return {};
    std::vector<CloudRecord> saved;
    for (size_t start = 0; start < records.size(); start += batchSize) {
        const size_t end = std::min(records.size(), start + size_t(batchSize));
        saveBatch(std::vector<CloudRecord>(records.begin() + start, records.begin() + end), database, saved);
    }
    return saved;
}

void PellimarCloud::saveBatch(std::vector<CloudRecord> pending, CloudDatabase database, std::vector<CloudRecord>& saved)
{
    const auto giveUp = [this](const QString& description) {
        print(QStringLiteral("save failed — %1 (gave up after %2 retries)").arg(description).arg(maxRetries));
    };
    for (int retries = 0; !pending.empty(); ++retries) {
        const bool mayRetry = retries < maxRetries;
        const CloudResult<CloudModifyResults> result =
            services_.backend->modifyRecords(database, pending, {}, CloudSavePolicy::changedKeys, true);

        if (!result.ok()) {
            const CloudError& error = result.error();
            if (const std::optional<double> delay = retryDelay(error)) {
                if (!mayRetry)
                    return giveUp(error.localizedDescription());
                print(QStringLiteral("rate limited — retrying in %1s").arg(secondsText(*delay)));
                services_.wait(*delay);
                continue;
            }
            if (isZoneMissing(error)) {
                if (!mayRetry)
                    return giveUp(error.localizedDescription());
                print(QStringLiteral("zone missing — recreating"));
                if (!recreateZones(missingZones(error, pending)))
                    return;
                continue;
            }
            print(QStringLiteral("save failed — ") + error.localizedDescription());
            return;
        }

        // The request went through; records that failed for a passing reason go again, the
        // others are reported one by one.
        QSet<QString> again;
        QSet<QString> heldBack; // failed only because another record of their zone did
        std::vector<CloudZoneID> zonesToMake;
        std::optional<double> delay;
        std::vector<const CloudItemError*> failures;
        for (const CloudRecordResult& item : result.value().saves) {
            if (item.record) {
                saved.push_back(*item.record);
                continue;
            }
            if (!item.error)
                continue;
            const CloudItemError& error = *item.error;
            if (isZoneMissingCode(error.code)) {
                again.insert(recordKey(item.id));
                appendZone(zonesToMake, item.id.zoneID);
            } else if (const std::optional<double> wait = defaultRetryDelay(error.code)) {
                again.insert(recordKey(item.id));
                delay = std::max(delay.value_or(0.0), *wait);
            } else if (error.code == CloudErrorCode::batchRequestFailed) {
                heldBack.insert(recordKey(item.id));
                failures.push_back(&error);
            } else {
                failures.push_back(&error);
            }
        }
        if (!again.isEmpty() && mayRetry)
            again.unite(heldBack);
        for (const CloudItemError* error : failures) {
            if (again.contains(recordKey(error->id)))
                continue;
            print(QStringLiteral("record %1 not saved — %2").arg(error->id.recordName, error->description));
        }
        if (again.isEmpty())
            return;
        if (!mayRetry) {
            for (const CloudRecord& record : pending) {
                if (again.contains(recordKey(record.id)))
                    print(QStringLiteral("record %1 not saved — gave up after %2 retries")
                              .arg(record.id.recordName)
                              .arg(maxRetries));
            }
            return;
        }
        std::vector<CloudRecord> next;
        for (CloudRecord& record : pending) {
            if (again.contains(recordKey(record.id)))
                next.push_back(std::move(record));
        }
        pending = std::move(next);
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

void PellimarCloud::deleteRecords(const std::vector<CloudRecordID>& ids, CloudDatabase database)
{
    if (!ensureAvailable())
        return;
    for (size_t start = 0; start < ids.size(); start += batchSize) {
        const size_t end = std::min(ids.size(), start + size_t(batchSize));
        const std::vector<CloudRecordID> batch(ids.begin() + start, ids.begin() + end);
        const CloudResult<CloudModifyResults> result =
            services_.backend->modifyRecords(database, {}, batch, CloudSavePolicy::ifServerRecordUnchanged, true);
        if (!result.ok()) {
            print(QStringLiteral("delete failed — ") + result.error().localizedDescription());
            continue;
        }
        for (const CloudDeleteResult& item : result.value().deletes) {
            // A record that is gone already is what the caller asked for.
            if (item.error && item.error->code != CloudErrorCode::unknownItem)
                print(QStringLiteral("record %1 not deleted — %2").arg(item.id.recordName, item.error->description));
        }
    }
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

PellimarCloud::Changes PellimarCloud::fetchChanges(Zone zone, CloudDatabase database)
{
    if (!ensureAvailable())
        return {};
    return changeFeed_.fetch(zone, zoneID(zone), database);
}

CloudAsset PellimarCloud::makeAsset(const QString& filePath)
{
    return {QFileInfo(filePath).absoluteFilePath()};
}

std::optional<QString> PellimarCloud::copyAsset(const std::optional<CloudAsset>& asset, const QString& destination)
{
    if (!asset || asset->filePath.isEmpty())
        return std::nullopt;
    QFile::remove(destination);
    QFile source(asset->filePath);
    if (!source.copy(destination)) {
        print(QStringLiteral("asset copy failed — ") + source.errorString());
        return std::nullopt;
    }
    return destination;
}

std::optional<CloudRecord> PellimarCloud::saveShare(const std::vector<CloudRecord>& records, const QString& failureText)
{
    const CloudResult<CloudModifyResults> result = services_.backend->modifyRecords(
        CloudDatabase::privateDB, records, {}, CloudSavePolicy::ifServerRecordUnchanged, true);
    if (!result.ok()) {
        print(failureText + result.error().localizedDescription());
        return std::nullopt;
    }
    // The share is the last record; it counts only when every record was saved.
    std::optional<CloudRecord> share;
    for (const CloudRecordResult& item : result.value().saves) {
        if (item.error) {
            print(failureText + item.error->description);
            return std::nullopt;
        }
        if (item.record && item.id == records.back().id)
            share = item.record;
    }
    if (!share)
        print(failureText + QStringLiteral("the server did not report the share as saved"));
    return share;
}

std::optional<CloudRecord> PellimarCloud::shareZone(Zone zone, const QString& title)
{
    if (!ensureAvailable())
        return std::nullopt;
    bootstrapZones({zone});
    return saveShare({CloudShare::zoneShare(zoneID(zone), title)}, QStringLiteral("zone share failed — "));
}

std::optional<CloudRecord> PellimarCloud::shareRecord(const CloudRecord& record, const QString& title)
{
    if (!ensureAvailable())
        return std::nullopt;
    return saveShare({record, CloudShare::recordShare(record, title)}, QStringLiteral("record share failed — "));
}

} // namespace sorv
