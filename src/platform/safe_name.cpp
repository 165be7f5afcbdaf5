/*
 * Joins a folder and a child name only after refusing names that could point elsewhere or not fit
 * a directory entry.
 */
#include "platform/safe_name.h"

namespace sorv {

bool isSingleComponentName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Counted in UTF-8 bytes, not QChars: "é" takes two.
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

} // namespace sorv
