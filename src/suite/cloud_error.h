#pragma once

#include "suite/cloud_record.h"

#include <QString>

#include <optional>
#include <vector>

namespace sorv {

// Error codes of the cloud database. The numbers are part of the family's shared vocabulary (the
// sibling apps log and compare them), so they never change.
enum class CloudErrorCode : int {
    internalError = 1,
    partialFailure = 2,
    networkUnavailable = 3,
    networkFailure = 4,
    badContainer = 5,
    serviceUnavailable = 6,
    requestRateLimited = 7,
    missingEntitlement = 8,
    notAuthenticated = 9,
    permissionFailure = 10,
    unknownItem = 11,
    invalidArguments = 12,
    serverRecordChanged = 14,
    serverRejectedRequest = 15,
    assetFileNotFound = 16,
    changeTokenExpired = 21,
    batchRequestFailed = 22,
    zoneBusy = 23,
    badDatabase = 24,
    quotaExceeded = 25,
    zoneNotFound = 26,
    limitExceeded = 27,
    userDeletedZone = 28,
};

// The error of one record within a request that otherwise went through.
struct CloudItemError {
    CloudRecordID id;
    CloudErrorCode code = CloudErrorCode::internalError;
    QString description;
};

struct CloudError {
    CloudErrorCode code = CloudErrorCode::internalError;
    QString description;
    // The server's requested wait before a retry, as it sent it (not yet checked).
    std::optional<double> retryAfterSeconds;
    // The records that failed, for a request that failed only in part.
    std::vector<CloudItemError> partialErrors;

    int codeValue() const { return static_cast<int>(code); }
    // The text the module prints: the description, or the code when there is none.
    QString localizedDescription() const;
};

// A value or the error that stopped it.
template <class T>
class CloudResult {
public:
    CloudResult(T value) : value_(std::move(value)) {}
    CloudResult(CloudError error) : error_(std::move(error)) {}

    bool ok() const { return value_.has_value(); }
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    const CloudError& error() const { return *error_; }

private:
    std::optional<T> value_;
    std::optional<CloudError> error_;
};

} // namespace sorv
