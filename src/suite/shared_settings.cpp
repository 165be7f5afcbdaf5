/*
 * Reads and writes the family's common settings over two stores, the group's suite and the app's
 * own settings. kKeys ties each key to its stored name, and rawValue and keyFromRaw search it in
 * opposite directions. The numeric and boolean readers let lookup pick the store and then convert
 * whatever type they find; string picks its store itself, because it can turn a value down. set
 * writes to both stores, so the app's own one can answer when the suite is unavailable.
 */
#include "suite/shared_settings.h"

#include "platform/base/settings.h"
#include "suite/pellimar_shared.h"

#include <QSettings>

#include <memory>

namespace sorv::SharedSettings {
namespace {

struct KeyName {
    Key key;
    const char* raw;
};

// A key without a row here would get an empty name from rawValue and be left out of allKeys.
// Changing a name cuts the key off from values already stored under the old one.
constexpr KeyName kKeys[] = {
    {Key::inputDeviceUID, "input.deviceUID"}, {Key::inputGain, "input.gain"},         {Key::monitorOn, "monitor.on"},
    {Key::bufferFrames, "buffer.frames"},     {Key::thresholdDB, "threshold.db"},     {Key::preRollSec, "preRoll.sec"},
    {Key::postRollSec, "postRoll.sec"},       {Key::locationStamp, "location.stamp"},
};

// The group's suite first, then the app's own settings; the first store holding the key wins.
template <class Convert>
auto lookup(Key key, Convert convert) -> decltype(convert(QVariant()))
{
    const QString name = rawValue(key);
    // Presence decides, not whether the value converts well: the text "abc" in the suite makes
    // floatValue return 0, neither the app's own value nor the fallback.
    if (std::unique_ptr<QSettings> suite = PellimarShared::defaults(); suite && suite->contains(name))
        return convert(suite->value(name));
    if (std::unique_ptr<QSettings> user = Settings::user(); user->contains(name))
        return convert(user->value(name));
    return std::nullopt;
}

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    // Counted as a number so that numberOf reads true as 1; string() has to exclude it again.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Leading whitespace, then a number if there is one; what does not parse counts as 0, as the
// typed accessors of a defaults store read it.
double numberOf(const QVariant& v)
{
    if (isNumber(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        // The whole trimmed text must be a number: " 2.5 " gives 2.5, while "2.5 dB" falls through
        // to 0.
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
        const QString t = v.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("yes"))
            return 1.0;
    }
    return 0.0;
}

bool boolOf(const QVariant& v)
{
    if (isNumber(v))
        return v.toDouble() != 0.0;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return false;
        // Only the first letter is looked at, so "Y", "yes" and "TRUE" are all true. Other text is
        // true only as a number other than zero: "2" is, "0" and "on" are not. The test for empty
        // text above keeps t[0] in range.
        const QChar c = t[0].toLower();
        if (c == u'y' || c == u't')
            return true;
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok && d != 0.0;
    }
    return false;
}

} // namespace

const std::vector<Key>& allKeys()
{
    // Built once, on the first call, so the returned reference stays valid afterwards; the order
    // is that of kKeys.
    static const std::vector<Key> keys = [] {
        std::vector<Key> out;
        for (const KeyName& k : kKeys)
            out.push_back(k.key);
        return out;
    }();
    return keys;
}

QString rawValue(Key key)
{
    for (const KeyName& k : kKeys)
        if (k.key == key)
            return QString::fromLatin1(k.raw);
    return {};
}

std::optional<Key> keyFromRaw(const QString& raw)
{
    for (const KeyName& k : kKeys)
        if (raw == QLatin1String(k.raw))
            return k.key;
    return std::nullopt;
}

std::optional<QString> string(Key key)
{
    const QString name = rawValue(key);
    auto asString = [](const QVariant& v) -> std::optional<QString> {
        if (v.typeId() == QMetaType::QString)
            return v.toString();
        // A number is handed out as its text, 48000 as "48000", but a boolean is not taken for
        // text.
        if (isNumber(v) && v.typeId() != QMetaType::Bool)
            return v.toString();
        return std::nullopt;
    };
    // Unlike in lookup, a suite value that has no text form does not end the search; the app's own
    // settings are tried next.
    if (std::unique_ptr<QSettings> suite = PellimarShared::defaults(); suite && suite->contains(name))
        if (auto s = asString(suite->value(name)))
            return s;
    if (std::unique_ptr<QSettings> user = Settings::user(); user->contains(name))
        return asString(user->value(name));
    return std::nullopt;
}

float floatValue(Key key, float fallback)
{
    auto v =
        lookup(key, [](const QVariant& value) { return std::optional<float>(static_cast<float>(numberOf(value))); });
    return v.value_or(fallback);
}

std::int64_t intValue(Key key, std::int64_t fallback)
{
    auto v = lookup(key, [](const QVariant& value) {
        const double d = numberOf(value);
        // Converting a double beyond the integer's range is undefined, so the range is tested
        // first, and the negated form catches NaN as well. Such values give 0, not the fallback:
        // 1e300 becomes 0, while 2.9 is cut to 2.
        if (!(d > -9.2e18 && d < 9.2e18))
            return std::optional<std::int64_t>(0);
        return std::optional<std::int64_t>(static_cast<std::int64_t>(d));
    });
    return v.value_or(fallback);
}

bool boolValue(Key key, bool fallback)
{
    auto v = lookup(key, [](const QVariant& value) { return std::optional<bool>(boolOf(value)); });
    return v.value_or(fallback);
}

void set(const QVariant& value, Key key)
{
    const QString name = rawValue(key);
    auto store = [&](QSettings& settings) {
        if (value.isValid())
            settings.setValue(name, value);
        else
            settings.remove(name);
        // Written out at once, so a sibling app that opens the suite next can find the change.
        settings.sync();
    };
    if (std::unique_ptr<QSettings> suite = PellimarShared::defaults())
        store(*suite);
    // The temporary store lives until the end of this statement, which covers the whole call.
    store(*Settings::user());
}

} // namespace sorv::SharedSettings
