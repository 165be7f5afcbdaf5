#pragma once

namespace sorv {

class EffectsServices;

// Registers the effect and audio sheets' types under "Sorv.Effects" 1.0: the app's services as
// the singleton "EffectsServices" and the controllers FXChainSheetModel, FXPickerModel,
// FXPluginViewModel and AudioSettingsModel. Called once per process before any engine loads an
// effects view; the services must outlive every QML engine.
void registerEffectsQmlTypes(EffectsServices& services);

} // namespace sorv
