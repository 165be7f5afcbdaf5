#pragma once

// The recording screen's share types as the module "Sorv.Share" shows them to QML: ShareController
// (made by the screen, not in QML) and SignInForm (one per sign-in sheet).

#include "screens/share/share_controller.h"
#include "screens/share/sign_in_form.h"

#include <QtQml/qqml.h>

namespace sorv {

struct ShareControllerQml {
    Q_GADGET
    QML_FOREIGN(sorv::ShareController)
    QML_NAMED_ELEMENT(ShareController)
    QML_UNCREATABLE("made by the recording screen")
};

struct SignInFormQml {
    Q_GADGET
    QML_FOREIGN(sorv::SignInForm)
    QML_NAMED_ELEMENT(SignInForm)
};

} // namespace sorv
