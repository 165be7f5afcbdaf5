/*
 * Passes the services to the QmlSingleton through which EffectsServicesQml::create answers QML.
 */
#include "screens/effects/effects_qml_types.h"

namespace sorv {

void provideEffectsToQml(EffectsServices& services)
{
    QmlSingleton<EffectsServices>::provide(services);
}

} // namespace sorv
