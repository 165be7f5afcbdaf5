#pragma once

// The design showcase's controllers as the module "Sorv.Showcase" shows them to QML: DemoController
// and DesignCatalogue. QML hands them the app's tweaks and haptics.

#include "screens/showcase/demo_controller.h"
#include "screens/showcase/design_catalogue.h"

#include <QtQml/qqml.h>

namespace sorv {

struct DemoControllerQml {
    Q_GADGET
    QML_FOREIGN(sorv::DemoController)
    QML_NAMED_ELEMENT(DemoController)
};

struct DesignCatalogueQml {
    Q_GADGET
    QML_FOREIGN(sorv::DesignCatalogue)
    QML_NAMED_ELEMENT(DesignCatalogue)
};

} // namespace sorv
