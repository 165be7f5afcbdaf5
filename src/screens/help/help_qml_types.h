#pragma once

// The help and onboarding screens' types as the module "Sorv.Help" shows them to QML: the app's
// services as the singleton HelpServices, handed in by provideHelpToQml, and the controllers
// HelpController, TrainingReveal and WhatsNewSheet.

#include "platform/qml/qml_singleton.h"
#include "screens/help/help_controller.h"
#include "screens/help/help_services.h"
#include "screens/help/training_reveal.h"
#include "screens/help/whats_new_sheet.h"

#include <QtQml/qqml.h>

namespace sorv {

struct HelpServicesQml {
    Q_GADGET
    QML_FOREIGN(sorv::HelpServices)
    QML_NAMED_ELEMENT(HelpServices)
    QML_SINGLETON
public:
    static HelpServices* create(QQmlEngine* qml, QJSEngine* js) { return QmlSingleton<HelpServices>::create(qml, js); }
};

struct HelpControllerQml {
    Q_GADGET
    QML_FOREIGN(sorv::HelpController)
    QML_NAMED_ELEMENT(HelpController)
};

struct TrainingRevealQml {
    Q_GADGET
    QML_FOREIGN(sorv::TrainingReveal)
    QML_NAMED_ELEMENT(TrainingReveal)
};

struct WhatsNewSheetQml {
    Q_GADGET
    QML_FOREIGN(sorv::WhatsNewSheet)
    QML_NAMED_ELEMENT(WhatsNewSheet)
};

// Hands the app's services to QML. Main thread, before any engine loads a help file; the services
// must outlive every engine.
void provideHelpToQml(HelpServices& services);

} // namespace sorv
