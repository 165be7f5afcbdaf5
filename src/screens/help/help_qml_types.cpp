#include "screens/help/help_qml_types.h"

#include "screens/help/help_controller.h"
#include "screens/help/help_services.h"
#include "screens/help/training_reveal.h"
#include "screens/help/whats_new_sheet.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>

namespace sorv {

void registerHelpQmlTypes(HelpServices& services)
{
    constexpr const char* uri = "Sorv.Help";
    // A singleton type over the one instance: several engines (views, tests) share it.
    qmlRegisterSingletonType<HelpServices>(uri, 1, 0, "HelpServices", [&services](QQmlEngine*, QJSEngine*) {
        QQmlEngine::setObjectOwnership(&services, QQmlEngine::CppOwnership);
        return &services;
    });
    qmlRegisterType<HelpController>(uri, 1, 0, "HelpController");
    qmlRegisterType<TrainingReveal>(uri, 1, 0, "TrainingReveal");
    qmlRegisterType<WhatsNewSheet>(uri, 1, 0, "WhatsNewSheet");
}

} // namespace sorv
