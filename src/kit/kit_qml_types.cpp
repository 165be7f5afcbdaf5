#include "kit/kit_qml_types.h"

// The icons are compiled into a static library, so their resources are registered by hand.
static void initKitIcons()
{
    Q_INIT_RESOURCE(kit_icons);
}

namespace sorv {

void provideKitToQml(KitServices& services)
{
    initKitIcons();
    QmlSingleton<KitServices>::provide(services);
}

} // namespace sorv
