#pragma once

// The start several journeys share: a first launch, the new sketch it opens (or one made from the
// library), the tone wired to the app's inputs and, for those that need one, a take of it.

namespace sorv::test {

class JourneyApp;
class ToneRig;

// Opens the recording screen once the launch shows something: the sketch it opened, or a new one
// from the library's button. False when neither came.
bool openRecordingScreen(JourneyApp& app);

// Launches `app` and waits for the recording screen's record button and the tone in its inputs.
void launchOnANewSketch(JourneyApp& app, ToneRig& sound);

// Then records 1.5 s of the server's time of the tone and waits until the take is saved.
void recordATake(JourneyApp& app, ToneRig& sound);

} // namespace sorv::test
