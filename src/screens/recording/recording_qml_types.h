#pragma once

namespace sorv {

class RecordingScreens;

// Registers the recording screen under "Sorv.Recording" 1.0: the open screen's navigation as the
// singleton "RecordingScreens", and the controllers it hands out (RecordingScreenController,
// RecordingSession, SorvAudioEngine) as types QML can hold but not create. Called once per
// process before any engine loads a file that imports the module; `screens` must outlive every
// QML engine.
void registerRecordingQmlTypes(RecordingScreens& screens);

} // namespace sorv
