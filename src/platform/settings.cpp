#include "platform/settings.h"

namespace sorv::Settings {

std::unique_ptr<QSettings> user()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Sorv"),
                                       QStringLiteral("Sorv"));
}

std::unique_ptr<QSettings> suite(const QString& groupContainer)
{
    if (groupContainer.isEmpty())
        return nullptr;
    return std::make_unique<QSettings>(groupContainer + QStringLiteral("/defaults.ini"), QSettings::IniFormat);
}

} // namespace sorv::Settings
