/*
 * Passes the caller's navigation object to the template behind its QML singleton.
 */
#include "screens/recording/views/recording_qml_types.h"

namespace sorv {

void provideRecordingToQml(RecordingScreens& screens)
{
    QmlSingleton<RecordingScreens>::provide(screens);
}

} // namespace sorv
