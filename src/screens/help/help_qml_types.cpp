/*
 * Registers the app's one HelpServices object as the QML singleton.
 */
#include "screens/help/help_qml_types.h"

namespace sorv {

void provideHelpToQml(HelpServices& services)
{
    QmlSingleton<HelpServices>::provide(services);
}

} // namespace sorv
