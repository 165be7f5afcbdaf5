/*
 * Makes the recording screen usable from QML: one existing instance becomes a singleton, three
 * classes become types that can be named but not constructed, and two helpers add their own types
 * under the same URI.
 */
#include "screens/recording/recording_qml_types.h"

#include "audio/sorv_audio_engine.h"
#include "platform/qml_singleton.h"
#include "screens/recording/canvas_host_qml.h"
#include "screens/recording/recording_controls_types.h"
#include "screens/recording/recording_screen_controller.h"
#include "screens/recording/recording_screens.h"

#include <QtQml>

namespace sorv {

void registerRecordingQmlTypes(RecordingScreens& screens)
{
    constexpr const char* uri = "Sorv.Recording";
    // The error text QML gives when a file tries to create one of the types below.
    const QString made = QStringLiteral("made by RecordingScreens");
    registerQmlSingleton(uri, "RecordingScreens", screens);
    qmlRegisterUncreatableType<RecordingScreenController>(uri, 1, 0, "RecordingScreenController", made);
    qmlRegisterUncreatableType<RecordingSession>(uri, 1, 0, "RecordingSession", made);
    qmlRegisterUncreatableType<SorvAudioEngine>(uri, 1, 0, "SorvAudioEngine", made);
    registerCanvasHostTypes(uri);
    registerRecordingControlTypes(uri);
}

} // namespace sorv
