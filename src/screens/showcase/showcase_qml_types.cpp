/*
 * Registers the two showcase controllers as types that QML can create, under version 1.0 of their
 * module.
 */
#include "screens/showcase/showcase_qml_types.h"

#include "screens/showcase/demo_controller.h"
#include "screens/showcase/design_catalogue.h"

#include <QtQml/qqml.h>

namespace sorv {

void registerShowcaseQmlTypes()
{
    qmlRegisterType<DemoController>("Sorv.Showcase", 1, 0, "DemoController");
    qmlRegisterType<DesignCatalogue>("Sorv.Showcase", 1, 0, "DesignCatalogue");
}

} // namespace sorv
