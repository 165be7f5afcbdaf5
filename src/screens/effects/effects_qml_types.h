#pragma once

// The effect and audio sheets' types as the module "Sorv.Effects" shows them to QML: the app's
// services as the singleton EffectsServices, handed in by provideEffectsToQml, the controllers
// FXChainSheetModel, FXPickerModel, FXPluginViewModel and AudioSettingsModel, and the engine they
// work on (SorvAudioEngine), which the recording screen makes and hands each sheet.

#include "audio/sorv_audio_engine.h"
#include "platform/qml/qml_singleton.h"
#include "screens/effects/audio_settings_sheet.h"
#include "screens/effects/effects_services.h"
#include "screens/effects/effects_sheet_base.h"
#include "screens/effects/fx_chain_sheet.h"
#include "screens/effects/fx_picker.h"
#include "screens/effects/fx_plugin_view.h"

#include <QtQml/qqml.h>

namespace sorv {

struct EffectsServicesQml {
    Q_GADGET
    QML_FOREIGN(sorv::EffectsServices)
    QML_NAMED_ELEMENT(EffectsServices)
    QML_SINGLETON
public:
    static EffectsServices* create(QQmlEngine* qml, QJSEngine* js) { return QmlSingleton<EffectsServices>::create(qml, js); }
};

struct FXChainSheetQml {
    Q_GADGET
    QML_FOREIGN(sorv::FXChainSheet)
    QML_NAMED_ELEMENT(FXChainSheetModel)
};

struct FXPickerQml {
    Q_GADGET
    QML_FOREIGN(sorv::FXPicker)
    QML_NAMED_ELEMENT(FXPickerModel)
};

struct FXPluginViewQml {
    Q_GADGET
    QML_FOREIGN(sorv::FXPluginView)
    QML_NAMED_ELEMENT(FXPluginViewModel)
};

struct AudioSettingsSheetQml {
    Q_GADGET
    QML_FOREIGN(sorv::AudioSettingsSheet)
    QML_NAMED_ELEMENT(AudioSettingsModel)
};

struct SorvAudioEngineQml {
    Q_GADGET
    QML_FOREIGN(sorv::SorvAudioEngine)
    QML_NAMED_ELEMENT(SorvAudioEngine)
    QML_UNCREATABLE("made by the recording screen")
};

// What every sheet's controller takes: the engine and the services.
struct EffectsSheetBaseQml {
    Q_GADGET
    QML_FOREIGN(sorv::EffectsSheetBase)
    QML_ANONYMOUS
};

// Hands the app's services to QML. Main thread, before any engine loads an effects view; the
// services must outlive every engine.
void provideEffectsToQml(EffectsServices& services);

} // namespace sorv
