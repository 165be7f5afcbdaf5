#include "screens/help/help_qml_types.h"

#include "platform/qml_singleton.h"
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
    registerQmlSingleton(uri, "HelpServices", services);
    qmlRegisterType<HelpController>(uri, 1, 0, "HelpController");
    qmlRegisterType<TrainingReveal>(uri, 1, 0, "TrainingReveal");
    qmlRegisterType<WhatsNewSheet>(uri, 1, 0, "WhatsNewSheet");
}

} // namespace sorv
