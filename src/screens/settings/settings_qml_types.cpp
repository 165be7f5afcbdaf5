#include "screens/settings/settings_qml_types.h"

#include "screens/settings/midi_settings_model.h"
#include "screens/settings/session_settings_controller.h"
#include "screens/settings/settings_environment.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>

namespace sorv {

void registerSettingsQmlTypes(SettingsEnvironment& environment)
{
    constexpr const char* uri = "Sorv.Settings";
    // A singleton type over the one instance, so every engine (tests, previews) sees the same one.
    qmlRegisterSingletonType<SettingsEnvironment>(
        uri, 1, 0, "SettingsEnvironment", [&environment](QQmlEngine*, QJSEngine*) {
            QQmlEngine::setObjectOwnership(&environment, QQmlEngine::CppOwnership);
            return &environment;
        });
    qmlRegisterType<SessionSettingsController>(uri, 1, 0, "SessionSettingsController");
    qmlRegisterType<MIDISettingsModel>(uri, 1, 0, "MIDISettingsModel");
}

} // namespace sorv
