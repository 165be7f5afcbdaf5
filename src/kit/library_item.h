#pragma once

// The kit's own model of a library of recordings, kept for the pieces of the family that use
// it; this app lists its sketches through SorvStore instead. An item codes to a JSON object
// with every field ("seal" only when set); decoding needs every key but "seal" and ignores
// keys it does not know. Dates are ISO 8601 with milliseconds, in UTC.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace sorv {

struct QXLibraryItem {
    QUuid id;
    QString title;
    QDateTime createdAt;
    double durationSec = 0;
    double sampleRate = 0;
    std::vector<float> waveform;
    std::vector<double> sections;
    QString wavName;
    std::optional<QString> seal;

    QJsonObject encode() const;
    // Empty when a required key is missing or holds the wrong kind of value.
    static std::optional<QXLibraryItem> decode(const QJsonObject& object);

    friend bool operator==(const QXLibraryItem&, const QXLibraryItem&) = default;
};

} // namespace sorv
