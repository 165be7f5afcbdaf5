#pragma once

// Reading the cloud module's results in tests: what a save saved, each record's error, and a
// fetch's changes (a refused fetch fails the test).

#include "suite/pellimar_cloud.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace sorv::test {

// The records a save reports as saved, in the order asked; none when the save failed whole.
inline std::vector<CloudRecord> savedOf(const CloudResult<std::vector<CloudRecordResult>>& result)
{
    std::vector<CloudRecord> out;
    if (result.ok())
        for (const CloudRecordResult& item : result.value())
            if (item.record)
                out.push_back(*item.record);
    return out;
}

// Each record's error code as a save reports it, by record name; none for a saved record.
inline std::map<QString, std::optional<CloudErrorCode>>
errorsOf(const CloudResult<std::vector<CloudRecordResult>>& result)
{
    std::map<QString, std::optional<CloudErrorCode>> out;
    if (!result.ok()) {
        ADD_FAILURE() << "the save failed whole: " << result.error().description.toStdString();
        return out;
    }
    for (const CloudRecordResult& item : result.value()) {
        EXPECT_NE(item.record.has_value(), item.error.has_value()) << item.id.recordName.toStdString();
        out[item.id.recordName] = item.error ? std::optional(item.error->code) : std::nullopt;
    }
    return out;
}

inline PellimarCloud::Changes changesOf(const CloudResult<PellimarCloud::Changes>& result)
{
    if (result.ok())
        return result.value();
    ADD_FAILURE() << "the fetch failed: " << result.error().description.toStdString();
    return {};
}

} // namespace sorv::test
