// The list preview on the JACK dummy server: a sketch's WAV render reaches the server through
// the output-only preview stream, and the preview goes idle when the file ends.

#include "../../store/audio_fixtures.h"
#include "jack_rig.h"
#include "library_fixture.h"
#include "platform/audio/audio_device.h"
#include "preview/preview_output_device.h"
#include "support/live_jack.h"
#include "support/patience.h"


#include <sndfile.h>

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace sorv;
using namespace sorv::test;

namespace {

} // namespace

using LibraryPreviewLive = LiveJackTest;

TEST_F(LibraryPreviewLive, ARenderReachesTheServerAndEnds)
{
    JackTestClient listener(serverName(), 4.0);
    ASSERT_TRUE(listener.ok());

    LibraryRig rig;
    const SorvRecording sketch = rig.add("tone", 0, 48000);
    // One second of a 440 Hz tone at half scale as the sketch's render.
    ASSERT_TRUE(
        writeSound(rig.store->wavPath(sketch), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 48000,
                   [](long long f, int) { return 0.5f * float(std::sin(2 * M_PI * 440.0 * double(f) / 48000.0)); }));
    QtKitScheduler clock;
    LibraryController library({*rig.store,
                               rig.request,
                               rig.defaults,
                               clock,
                               devicePreviewStarter([] { return makeSystemAudioDevice(); }),
                               rig.docs.path() + "/Exports",
                               {},
                               {}});

    library.playPreview(sketch.id);
    ASSERT_EQ(library.preview()->nowPlaying(), sketch.id) << "the preview did not start";
    EXPECT_NEAR(library.preview()->duration(), 1.0, 1e-6);
    ASSERT_TRUE(listener.listenTo("Sorv preview"));
    listener.startRecording();
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.preview()->currentTime() > 0.3; }, kPatienceMs));
    listener.stopRecording();
    EXPECT_GT(peak(listener.recorded()), 0.3f);
    EXPECT_GT(medianWindowShareAt(listener.recorded(), 440.0, listener.sampleRate()), 0.5);

    // The end of the file stops the preview by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.preview()->nowPlaying().isNull(); }, kPatienceMs));
    EXPECT_EQ(library.preview()->duration(), 0.0);
}
