/*
 * Registers version 1.0 of the QML module; call it before loading QML that imports it.
 * ShareController can be named there but not instantiated.
 */
#include "screens/share/share_qml_types.h"

#include "screens/share/share_controller.h"
#include "screens/share/sign_in_form.h"

#include <QtQml/qqml.h>

namespace sorv {

void registerShareQmlTypes()
{
    constexpr const char* uri = "Sorv.Share";
    qmlRegisterUncreatableType<ShareController>(uri, 1, 0, "ShareController", "made by the recording screen");
    qmlRegisterType<SignInForm>(uri, 1, 0, "SignInForm");
}

} // namespace sorv
