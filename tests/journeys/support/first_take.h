#pragma once

// The start several journeys share: a first launch, the new sketch it opens (or one made from the
// library), the tone wired to the app's inputs and, for those that need one, a take of it.

namespace sorv::test {

class JourneyApp;
class ToneRig;

// Launches `app` and waits for the recording screen's record button and the tone in its inputs.
void launchOnANewSketch(JourneyApp& app, ToneRig& sound);

// Then records about 1.5 s of the tone and waits until the take is saved.
void recordATake(JourneyApp& app);

} // namespace sorv::test
