#pragma once

#include "platform/files/json_coding.h"

#include <QString>

#include <optional>
#include <string_view>

namespace sorv {

// One item of the family's shared item pool. Its "suite.json" holds every field but the two
// file locations, which `SuitePool::list` fills from what exists on disk.
struct SuiteItem {
    QString id;
    QString sourceApp;
    QString sourceId;
    QString name;
    double durationSec = 0.0;
    double sampleRate = 0.0;
    Date createdAt;
    Date updatedAt;
    Date sourceModified;
    std::optional<QString> audioPath;
    std::optional<QString> peaksURL;

    friend bool operator==(const SuiteItem&, const SuiteItem&) = default;

    // Compact, dates as seconds since 2001, slashes escaped.
    Json toJson() const;
    // Throws JsonDecodeError when a member is missing or has the wrong type.
    static SuiteItem fromJson(const Json& object);
    // A "suite.json" text; any syntax or member error is a FileError.
    static FileResult<SuiteItem> decode(std::string_view text);
};

} // namespace sorv
