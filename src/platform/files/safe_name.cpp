/*
 * Outside text meets a folder here in two ways. A stored name is checked as it stands and refused
 * when unfit, while a title is repaired step by step, each function handing its result to a
 * stricter one that ends in the cut to length. Lengths are UTF-8 bytes, not QChars.
 */
#include "platform/files/safe_name.h"

namespace sorv {

bool isSingleComponentName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // 128 times "é" is only 128 QChars but 256 bytes, so it is refused.
    if (name.toUtf8().size() > kMaxFileNameLength)
        return false;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c == QChar(0))
            return false;
    }
    return true;
}

std::optional<QString> childPath(const QString& folder, const QString& name)
{
    if (!isSingleComponentName(name))
        return std::nullopt;
    return folder + QLatin1Char('/') + name;
}

QString boundedFileName(const QString& text, const QString& suffix)
{
    QString name;
    name.reserve(text.size());
    for (QChar c : text)
        name.append(c == u'/' || c == u'\\' || c.category() == QChar::Other_Control ? QChar(u'-') : c);
    // The suffix is paid for first, so the cut never takes it. ".wav" leaves 251 bytes: of 126 "é"
    // (252 bytes) 125 are kept, 250 bytes.
    const qsizetype budget = kMaxFileNameLength - suffix.toUtf8().size();
    qsizetype bytes = 0, end = 0;
    while (end < name.size()) {
        // A surrogate pair is one character: four UTF-8 bytes, never split.
        const qsizetype step = name.at(end).isHighSurrogate() && end + 1 < name.size() ? 2 : 1;
        const qsizetype size = QStringView(name).mid(end, step).toUtf8().size();
        if (bytes + size > budget)
            break;
        bytes += size;
        end += step;
    }
    name.truncate(end);
    return name + suffix;
}

QString visibleFileName(const QString& text, const QString& fallback, const QString& suffix)
{
    const auto bidiControl = [](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    };
    QString visible;
    visible.reserve(text.size());
    for (QChar c : text)
        if (!bidiControl(c))
            visible.append(c);
    // Runs after the controls are gone: one standing before a dot would otherwise end this loop at
    // once and leave the dot leading. Dots and spaces may alternate, so ". .a" becomes "a".
    qsizetype hidden = 0;
    while (hidden < visible.size() && (visible.at(hidden) == u'.' || visible.at(hidden).isSpace()))
        ++hidden;
    visible.remove(0, hidden);
    if (visible.trimmed().isEmpty())
        visible = fallback;
    return boundedFileName(visible, suffix);
}

QString titleFileName(const QString& title, const QString& suffix, const QString& fallback)
{
    QString name = title;
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return visibleFileName(name, fallback, suffix);
}

} // namespace sorv
