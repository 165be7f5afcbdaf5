#pragma once

#include "platform/files/json_coding.h"

#include <QString>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sorv {

// A legacy overdub layer kept as its own audio file in the sketch folder (from before every
// take went onto one tape). The load-time repair mixes it into the tape and drops it.
struct SorvLayer {
    QUuid id;
    QString filename; // as stored: may be anything, see filePath
    std::int64_t startSample = 0; // frames at the layer's own rate
    std::int64_t durationSamples = 0;
    double sampleRate = 0.0;
    QString name;
    Date createdAt;

    // The layer's file inside `sketchFolder`, or nothing when the stored name is not a single
    // path component ("../x", "a/b", "/etc/passwd", "", "..") — such a file is never opened.
    std::optional<QString> filePath(const QString& sketchFolder) const;

    Json toJson() const;
    // All seven keys are required. Throws JsonDecodeError.
    static SorvLayer fromJson(const Json& json);

    std::size_t hashValue() const;
    friend bool operator==(const SorvLayer&, const SorvLayer&) = default;
};

} // namespace sorv

template <>
struct std::hash<sorv::SorvLayer> {
    std::size_t operator()(const sorv::SorvLayer& v) const { return v.hashValue(); }
};
