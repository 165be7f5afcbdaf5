/*
 * Turns registry entries into the JSON of the shared registry file and back, and puts them in date
 * order. Encoding runs toJson over the list; decoding hands the array's elements to fromJson,
 * which throws at the first bad member. Dates pass through formatRegistryDate and
 * parseRegistryDate as text in whole seconds, so a fraction of a second does not survive a round
 * trip.
 */
#include "suite/suite_entry.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace sorv {

// The member names here must match those that fromJson asks for.
Json SuiteEntry::toJson() const
{
    Json o = Json::object();
    o["id"] = jsonUuid(id);
    o["title"] = jsonString(title);
    o["owner"] = jsonString(owner);
    o["apps"] = encodeArray(apps, jsonString);
    o["createdAt"] = formatRegistryDate(createdAt);
    o["durationSec"] = jsonDouble(durationSec);
    o["sampleRate"] = jsonDouble(sampleRate);
    o["waveform"] = jsonFloatArray(waveform);
    o["wavName"] = jsonString(wavName);
    return o;
}

SuiteEntry SuiteEntry::fromJson(const Json& object)
{
    expectObject(object, "registry entry");
    // Filled locally and returned only once every member has decoded, so a caller never gets half
    // an entry.
    SuiteEntry e;
    e.id = decodeField(object, "id", decodeUuid);
    e.title = decodeField(object, "title", decodeQString);
    e.owner = decodeField(object, "owner", decodeQString);
    e.apps = decodeArray(requiredField(object, "apps"), "apps",
                         [](const Json& item) { return decodeQString(item, "apps"); });
    e.createdAt = parseRegistryDate(decodeField(object, "createdAt", decodeString));
    e.durationSec = decodeField(object, "durationSec", decodeDouble);
    e.sampleRate = decodeField(object, "sampleRate", decodeDouble);
    e.waveform = decodeField(object, "waveform", decodeFloatArray);
    e.wavName = decodeField(object, "wavName", decodeQString);
    return e;
}

std::string formatRegistryDate(const Date& date)
{
    // Rounded down rather than cut toward zero, which matters before 1970: -0.5 becomes -1, the
    // second the moment lies in, where a plain cast would give 0.
    const double unix = std::floor(date.unixSeconds());
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(unix), QTimeZone::utc());
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + "Z";
}

Date parseRegistryDate(const std::string& text)
{
    // Group 7 holds the "Z"; groups 8 to 10 hold the sign, hours and minutes of an offset.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[Tt](\\d{2}):(\\d{2}):(\\d{2})(?:([Zz])|([+-])(\\d{2}):(\\d{2}))$"));
    const QRegularExpressionMatch m = form.match(QString::fromStdString(text));
    if (!m.hasMatch())
        throw JsonDecodeError("createdAt: not an RFC 3339 date-time with whole seconds");
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks only digits, so "2025-02-30" or a seconds field of 60 gets this far and
    // is refused here.
    if (!day.isValid() || !time.isValid())
        throw JsonDecodeError("createdAt: no such date or time");
    qint64 unix = QDateTime(day, time, QTimeZone::utc()).toSecsSinceEpoch();
    if (m.captured(7).isEmpty()) {
        const int hours = m.captured(9).toInt();
        const int minutes = m.captured(10).toInt();
        if (hours > 23 || minutes > 59)
            throw JsonDecodeError("createdAt: offset out of range");
        const qint64 offset = hours * 3600 + minutes * 60;
        // An offset tells how far the written time is ahead of UTC, so a plus is subtracted:
        // "11:30:00+02:00" loses 7200 seconds and becomes 09:30:00 UTC.
        unix += m.captured(8) == QLatin1String("+") ? -offset : offset;
    }
    return Date::fromUnixSeconds(static_cast<double>(unix));
}

FileResult<std::string> encodeRegistry(const std::vector<SuiteEntry>& entries)
{
    return encodeJson(encodeArray(entries, &SuiteEntry::toJson), JsonStyle{.pretty = true, .escapeSlashes = false});
}

FileResult<std::vector<SuiteEntry>> decodeRegistry(const QByteArray& bytes)
{
    return decodeJsonFile<std::vector<SuiteEntry>>(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), "registry.json",
        [](const Json& json) { return decodeArray(json, "registry", &SuiteEntry::fromJson); });
}

void sortRegistryEntries(std::vector<SuiteEntry>& entries)
{
    // Swapping the operands gives descending order and keeps the comparison strict, as the sort
    // requires; "<=" would break that.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SuiteEntry& a, const SuiteEntry& b) { return b.createdAt < a.createdAt; });
}

} // namespace sorv
