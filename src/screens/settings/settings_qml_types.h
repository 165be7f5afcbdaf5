#pragma once

namespace sorv {

class SettingsEnvironment;

// Registers the session settings' types under "Sorv.Settings" 1.0: the app's environment as the
// singleton "SettingsEnvironment", and the controllers SessionSettingsController and
// MIDISettingsModel. Called once per process; the environment must outlive every QML engine.
void registerSettingsQmlTypes(SettingsEnvironment& environment);

} // namespace sorv
