/*
 * Hands the caller's environment to the QmlSingleton that SettingsEnvironmentQml::create reads.
 */
#include "screens/settings/settings_qml_types.h"

namespace sorv {

void provideSettingsToQml(SettingsEnvironment& environment)
{
    QmlSingleton<SettingsEnvironment>::provide(environment);
}

} // namespace sorv
