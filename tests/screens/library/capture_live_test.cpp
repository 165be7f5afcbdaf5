// A capture end to end on the JACK dummy server: the project's capture plug-in in jalv records a
// tone and hands it over; the captures list shows it without being asked to look (the capture
// folder didn't even exist when the list started); a click's import turns it into a sketch that
// opens, holds the tone, and plays through the list preview.

#include "../../capture-unit/jalv_process.h"
#include "../../store/audio_fixtures.h"
#include "jack_rig.h"
#include "library_fixture.h"
#include "platform/audio/audio_device.h"
#include "preview/preview_output_device.h"
#include "screens/library/capture_list.h"
#include "screens/library/import_pipeline.h"
#include "store/audio_files/audio_file.h"
#include "support/live_jack.h"
#include "support/patience.h"

#include <QFileInfo>

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace sorv;
using namespace sorv::test;
using sorv::capture::test::JalvProcess;
using sorv::capture::test::recordAndSend;

namespace {

std::vector<float> leftChannel(const QString& path)
{
    auto opened = AudioFile::open(path);
    if (!opened)
        return {};
    AudioFile& file = **opened;
    std::vector<float> frames(std::size_t(file.length() * file.channelCount()));
    auto got = file.read(frames.data(), file.length());
    std::vector<float> left;
    for (std::int64_t i = 0; got && i < *got; ++i)
        left.push_back(frames[std::size_t(i * file.channelCount())]);
    return left;
}

// The part between the first and the last sample above `floor`: the tone without the silence the
// recording caught before and after it.
std::vector<float> sounding(const std::vector<float>& samples, float floor = 0.05f)
{
    const auto loud = [floor](float x) { return std::fabs(x) > floor; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    return first < last ? std::vector<float>(first, last) : std::vector<float>{};
}

} // namespace

using LibraryCaptureLive = LiveJackTest;

TEST_F(LibraryCaptureLive, APluginCaptureShowsUpImportsOpensAndPlays)
{
#if defined(SORV_SANITIZER_BUILD)
    GTEST_SKIP() << "jalv can't load a sanitizer build of the plug-in";
#endif
    JackTestClient tone(serverName(), 4.0);
    ASSERT_TRUE(tone.ok());

    TempDir group;
    ASSERT_EQ(::setenv("SORV_CAPTURE_GROUP_DIR", group.path().toUtf8().constData(), 1), 0);
    LibraryRig rig;
    QtKitScheduler clock;
    LibraryController library({*rig.store,
                               rig.request,
                               rig.defaults,
                               clock,
                               devicePreviewStarter([] { return makeSystemAudioDevice(); }),
                               rig.docs.path() + "/Exports",
                               {},
                               {}});
    ASSERT_EQ(library.captures()->count(), 0);
    ASSERT_FALSE(QFileInfo::exists(group.path() + "/sorv-captures"));

    const std::string host = "sorv-library-capture-" + std::to_string(::getpid());
    {
        JalvProcess jalv(host, SORV_CAPTURE_LV2_DIR);
        ASSERT_TRUE(jalv.started());
        ASSERT_TRUE(jalv.monitorUntil([&] { return tone.feed(host); }, 30.0)) << jalv.output();
        tone.playSine(440.0, 0.5f);
        ASSERT_TRUE(recordAndSend(jalv, 1.5)) << jalv.output();
        tone.silence();
    }
    ::unsetenv("SORV_CAPTURE_GROUP_DIR");

    // Nobody calls rescan: the watcher brings the capture in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.captures()->count() == 1; }, kPatienceMs));
    const CaptureInbox::Pending capture = library.captures()->captures().front();
    EXPECT_GE(capture.duration, 1.4);

    library.importCapture(capture.url);
    ASSERT_TRUE(library.importer()->running());
    EXPECT_FALSE(library.importer()->fractionValue().isValid()); // a capture's bar shows its working state
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.importer()->running(); }, 30000));
    EXPECT_EQ(library.statusError(), QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return library.captures()->count() == 0; }, kPatienceMs));
    EXPECT_FALSE(QFileInfo::exists(capture.url));

    // Nothing covered the list: the new sketch is open.
    ASSERT_FALSE(library.selected().isNull());
    const SorvRecording sketch = *rig.store->find(library.selected());
    EXPECT_EQ(sketch.name, QFileInfo(capture.url).completeBaseName().toLower());
    EXPECT_NEAR(double(sketch.lengthSamples) / sketch.sampleRate, capture.duration, 0.01);
    const std::vector<float> render = leftChannel(rig.store->wavPath(sketch));
    ASSERT_FALSE(render.empty());
    EXPECT_GT(peak(render), 0.3f);
    EXPECT_GT(medianWindowShareAt(sounding(render), 440.0, sketch.sampleRate), 0.5);

    // Back on the list, the sketch plays through the server.
    library.closeRecording();
    library.playPreview(sketch.id);
    ASSERT_EQ(library.preview()->nowPlaying(), sketch.id);
    ASSERT_TRUE(tone.listenTo("Sorv preview"));
    tone.startRecording();
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.preview()->currentTime() > 0.5; }, kPatienceMs));
    tone.stopRecording();
    const std::vector<float> played = sounding(tone.recorded());
    EXPECT_GT(played.size(), std::size_t(0.4 * tone.sampleRate()));
    EXPECT_GT(medianWindowShareAt(played, 440.0, tone.sampleRate()), 0.5);
    library.preview()->stop();
}
