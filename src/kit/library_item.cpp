/*
 * Writes a library item as a JSON object and reads one back. The two directions share their key
 * names, so a key renamed in encode must be renamed in decode too. Reading checks first that the
 * keys are there, then the kinds of the values, then the array elements one by one; the first
 * failure gives up the whole item, so no half-filled one comes out.
 */
#include "kit/library_item.h"

#include <QJsonArray>

namespace sorv {

QJsonObject QXLibraryItem::encode() const
{
    QJsonArray wave, secs;
    for (float v : waveform)
        wave.append(double(v));
    for (double v : sections)
        secs.append(v);
    QJsonObject o{
        {"id", id.toString(QUuid::WithoutBraces).toUpper()},
        {"title", title},
        {"createdAt", createdAt.toUTC().toString(Qt::ISODateWithMs)},
        {"durationSec", durationSec},
        {"sampleRate", sampleRate},
        {"waveform", wave},
        {"sections", secs},
        {"wavName", wavName},
    };
    if (seal)
        o.insert("seal", *seal);
    return o;
}

std::optional<QXLibraryItem> QXLibraryItem::decode(const QJsonObject& o)
{
    for (const char* key :
         {"id", "title", "createdAt", "durationSec", "sampleRate", "waveform", "sections", "wavName"}) {
        if (!o.contains(QLatin1String(key)))
            return std::nullopt;
    }
    QXLibraryItem item;
    item.id = QUuid::fromString(o.value("id").toString());
    item.createdAt = QDateTime::fromString(o.value("createdAt").toString(), Qt::ISODateWithMs);
    // A value that isn't a string reads as empty text, which parses to a null id or an invalid
    // date, so the first two tests catch wrong kinds as well as bad text.
    if (item.id.isNull() || !item.createdAt.isValid() || !o.value("title").isString() ||
        !o.value("wavName").isString() || !o.value("durationSec").isDouble() || !o.value("sampleRate").isDouble() ||
        !o.value("waveform").isArray() || !o.value("sections").isArray())
        return std::nullopt;
    item.title = o.value("title").toString();
    item.durationSec = o.value("durationSec").toDouble();
    item.sampleRate = o.value("sampleRate").toDouble();
    for (const QJsonValue& v : o.value("waveform").toArray()) {
        if (!v.isDouble())
            return std::nullopt;
        item.waveform.push_back(float(v.toDouble()));
    }
    for (const QJsonValue& v : o.value("sections").toArray()) {
        if (!v.isDouble())
            return std::nullopt;
        item.sections.push_back(v.toDouble());
    }
    item.wavName = o.value("wavName").toString();
    // A null seal reads as no seal, while an empty string still counts as one.
    if (o.contains("seal")) {
        if (!o.value("seal").isString() && !o.value("seal").isNull())
            return std::nullopt;
        if (o.value("seal").isString())
            item.seal = o.value("seal").toString();
    }
    return item;
}

} // namespace sorv
