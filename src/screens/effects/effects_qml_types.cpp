#include "screens/effects/effects_qml_types.h"

#include "platform/qml_singleton.h"
#include "screens/effects/audio_settings_sheet.h"
#include "screens/effects/effects_services.h"
#include "screens/effects/fx_chain_sheet.h"
#include "screens/effects/fx_picker.h"
#include "screens/effects/fx_plugin_view.h"

#include <QtQml>

namespace sorv {

void registerEffectsQmlTypes(EffectsServices& services)
{
    const char* uri = "Sorv.Effects";
    registerQmlSingleton(uri, "EffectsServices", services);
    qmlRegisterType<FXChainSheet>(uri, 1, 0, "FXChainSheetModel");
    qmlRegisterType<FXPicker>(uri, 1, 0, "FXPickerModel");
    qmlRegisterType<FXPluginView>(uri, 1, 0, "FXPluginViewModel");
    qmlRegisterType<AudioSettingsSheet>(uri, 1, 0, "AudioSettingsModel");
}

} // namespace sorv
