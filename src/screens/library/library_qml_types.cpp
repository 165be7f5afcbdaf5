/*
 * Puts the app's library controller where QML's singleton Library finds it.
 */
#include "screens/library/library_qml_types.h"

namespace sorv {

void provideLibraryToQml(LibraryController& library)
{
    QmlSingleton<LibraryController>::provide(library);
}

} // namespace sorv
