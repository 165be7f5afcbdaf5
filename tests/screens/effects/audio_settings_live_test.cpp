// The audio settings sheet on a real JACK server (the dummy driver): the server sets the buffer
// size, so the lit tile is the size that runs, whatever was asked for.

#include "audio/sorv_audio_engine.h"
#include "event_wait.h"
#include "jack_rig.h"
#include "kit/haptics/haptics.h"
#include "screens/effects/audio_settings_sheet.h"
#include "support/live_jack.h"
#include "support/manual_scheduler.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

QStringList lit(const QVariantList& rows, const char* key)
{
    QStringList on;
    for (const QVariant& r : rows)
        if (r.toMap()["selected"].toBool())
            on << r.toMap()[key].toString();
    return on;
}

using AudioSettingsLive = LiveJackTest;

TEST_F(AudioSettingsLive, UnderJackTheTilesShowWhatRuns)
{
    SorvAudioEngine engine(nullptr);
    engine.setDeviceClientName("sorv-audio-sheet-" + std::to_string(::getpid()));
    engine.setPreferredBufferFrames(1024); // asked for; the server's period is what runs
    engine.start();
    ASSERT_TRUE(waitUntil([&] { return engine.health() == Health::running(); }, kPatienceMs));

    Haptics haptics;
    ManualScheduler scheduler;
    EffectsServices services(haptics, scheduler, nullptr);
    AudioSettingsSheet sheet(&engine, &services);
    sheet.appear();
    EXPECT_TRUE(sheet.serverSetsBuffer());
    EXPECT_EQ(sheet.bufferFooter(),
              "Under JACK or PipeWire the server sets the size — the tiles show what runs. "
              "Smaller = lower latency, more CPU.");
    EXPECT_EQ(sheet.grantedText(), "256 frames");
    EXPECT_EQ(sheet.bufferDurationText(), "5.33 ms");
    EXPECT_EQ(sheet.latencyText(), "10.7 ms");
    EXPECT_EQ(sheet.sampleRateText(), "48000 Hz");
    EXPECT_EQ(sheet.activeRouteText(), "system");
    EXPECT_EQ(sheet.outputText(), "system");
    // The physical capture ports show once, as "System Default", not again under their client's name.
    const QVariantList inputs = sheet.inputRows();
    ASSERT_GE(inputs.size(), 1);
    EXPECT_EQ(inputs[0].toMap()["name"].toString(), "System Default");
    for (const QVariant& row : inputs)
        EXPECT_NE(row.toMap()["id"].toString(), "jack:system");

    EXPECT_EQ(sheet.bufferFrames(), 1024);
    EXPECT_EQ(lit(sheet.bufferTiles(), "frames"), QStringList{"256"}) << "the server's period, not the request";
}

} // namespace
