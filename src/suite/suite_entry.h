#pragma once

#include "platform/files/file_error.h"
#include "platform/files/json_coding.h"

#include <QString>
#include <QUuid>

#include <string>
#include <vector>

namespace sorv {

// One published piece of audio in the family registry ("registry.json"). The JSON form is a
// contract with the sibling apps: members in declaration order, "createdAt" as an RFC 3339
// date-time in UTC with whole seconds.
struct SuiteEntry {
    QUuid id;
    QString title;
    QString owner;
    std::vector<QString> apps;
    Date createdAt;
    double durationSec = 0.0;
    double sampleRate = 0.0;
    std::vector<float> waveform;
    QString wavName;

    friend bool operator==(const SuiteEntry&, const SuiteEntry&) = default;

    Json toJson() const;
    // Throws JsonDecodeError on a missing member, a wrong type, a malformed identifier or date.
    static SuiteEntry fromJson(const Json& object);
};

// "2025-03-01T09:30:00Z": the moment in UTC, fractional seconds dropped.
std::string formatRegistryDate(const Date& date);
// Reads an RFC 3339 date-time without fractional seconds ("Z" or a "+hh:mm" offset); throws
// JsonDecodeError for anything else.
Date parseRegistryDate(const std::string& text);

// The registry file's bytes for `entries` (in the order given): a pretty-printed array with
// slashes unescaped. Fails when any number is not finite.
FileResult<std::string> encodeRegistry(const std::vector<SuiteEntry>& entries);
// Decodes a whole registry file; any fault makes the whole file unreadable.
FileResult<std::vector<SuiteEntry>> decodeRegistry(const QByteArray& bytes);

// Newest first by createdAt; entries with equal dates keep their order.
void sortRegistryEntries(std::vector<SuiteEntry>& entries);

} // namespace sorv
