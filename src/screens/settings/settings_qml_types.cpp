#include "screens/settings/settings_qml_types.h"

#include "platform/qml_singleton.h"
#include "screens/settings/midi_settings_model.h"
#include "screens/settings/session_settings_controller.h"
#include "screens/settings/settings_environment.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>

namespace sorv {

void registerSettingsQmlTypes(SettingsEnvironment& environment)
{
    constexpr const char* uri = "Sorv.Settings";
    registerQmlSingleton(uri, "SettingsEnvironment", environment);
    qmlRegisterType<SessionSettingsController>(uri, 1, 0, "SessionSettingsController");
    qmlRegisterType<MIDISettingsModel>(uri, 1, 0, "MIDISettingsModel");
}

} // namespace sorv
