#pragma once

// The session settings' types as the module "Sorv.Settings" shows them to QML: the app's
// environment as the singleton SettingsEnvironment, handed in by provideSettingsToQml, and the
// controllers SessionSettingsController and MIDISettingsModel.

#include "audio/midi/sorv_midi.h"
#include "platform/qml/qml_singleton.h"
#include "screens/settings/midi_settings_model.h"
#include "screens/settings/session_settings_controller.h"
#include "screens/settings/settings_environment.h"

#include <QtQml/qqml.h>

namespace sorv {

struct SettingsEnvironmentQml {
    Q_GADGET
    QML_FOREIGN(sorv::SettingsEnvironment)
    QML_NAMED_ELEMENT(SettingsEnvironment)
    QML_SINGLETON
public:
    static SettingsEnvironment* create(QQmlEngine* qml, QJSEngine* js) { return QmlSingleton<SettingsEnvironment>::create(qml, js); }
};

struct SessionSettingsControllerQml {
    Q_GADGET
    QML_FOREIGN(sorv::SessionSettingsController)
    QML_NAMED_ELEMENT(SessionSettingsController)
};

struct MIDISettingsModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::MIDISettingsModel)
    QML_NAMED_ELEMENT(MIDISettingsModel)
};

// The MIDI connection the environment hands the MIDI settings.
struct SorvMIDIQml {
    Q_GADGET
    QML_FOREIGN(sorv::SorvMIDI)
    QML_ANONYMOUS
};

// Hands the app's environment to QML. Main thread, before any engine loads a settings file; it
// must outlive every engine.
void provideSettingsToQml(SettingsEnvironment& environment);

} // namespace sorv
