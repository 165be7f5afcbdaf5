// The audio settings sheet on the fake device, its re-reads in virtual time.

#include "effects_fixture.h"
#include "screens/effects/audio_settings_sheet.h"

#include <QSignalSpy>
#include <QVariantMap>

#include <functional>
#include <optional>

using namespace sorv;
using namespace sorv::test;
using namespace std::chrono_literals;

namespace {

// Checks that the sheet's readouts follow the engine and that a choice reaches the engine, is
// saved and gives one haptic tap. Tests shape the device through the fixture's shared state, start
// the engine, then open a sheet over it. Two clocks are in play: scheduler.advance() fires the
// sheet's delayed re-reads in virtual time, while the engine restarts in real time and has to be
// awaited with waitUntil(). A sheet is handed plain pointers to the engine and services, so it
// must go before the fixture does.
class AudioSettings : public EffectsTest {
protected:
    std::unique_ptr<AudioSettingsSheet> sheet()
    {
        auto s = std::make_unique<AudioSettingsSheet>(engine.get(), services.get());
        s->appear();
        return s;
    }
    // Returns a list and not one value, so a comparison with a single name also fails when no row,
    // or more than one, is marked selected.
    static QStringList selected(const QVariantList& rows, const char* key)
    {
        QStringList on;
        for (const QVariant& r : rows)
            if (r.toMap()["selected"].toBool())
                on << r.toMap()[key].toString();
        return on;
    }
};

TEST_F(AudioSettings, ReadoutsOfTheGrantedBuffer)
{
    struct Case {
        unsigned frames;
        double rate;
        unsigned channels;
        const char *granted, *duration, *latency, *sampleRate, *channelsText;
    };
    // The duration is frames divided by rate, and the latency is twice that. 256 / 48000 is 5.333
    // ms, shown as 5.33, and doubled it is 10.667, shown as 10.7. 64 / 96000 gives 0.667 and
    // 1.333, hence 0.67 and 1.3.
    for (const Case c : {Case{256, 48000, 2, "256 frames", "5.33 ms", "10.7 ms", "48000 Hz", "2 (stereo)"},
                         Case{512, 44100, 1, "512 frames", "11.61 ms", "23.2 ms", "44100 Hz", "1 (mono → center)"},
                         Case{64, 96000, 2, "64 frames", "0.67 ms", "1.3 ms", "96000 Hz", "2 (stereo)"}}) {
        SCOPED_TRACE(c.granted);
        shared->bufferFrames = c.frames;
        shared->sampleRate = c.rate;
        shared->inputChannels = c.channels;
        // Stopped after the device's values change and started again, so that each case's engine
        // comes up on its own frames, rate and channels.
        engine->shutdown();
        startEngine();
        auto s = sheet();
        EXPECT_EQ(s->grantedText(), c.granted);
        EXPECT_EQ(s->bufferDurationText(), c.duration);
        EXPECT_EQ(s->latencyText(), c.latency);
        EXPECT_EQ(s->sampleRateText(), c.sampleRate);
        EXPECT_EQ(s->channelsText(), c.channelsText);
        EXPECT_EQ(s->outputText(), "Fake Out");
        EXPECT_EQ(s->activeRouteText(), "Fake In");
        EXPECT_FALSE(s->serverSetsBuffer());
        EXPECT_EQ(s->bufferFooter(),
                  "Requested size is best-effort — the audio server grants the closest it can. "
                  "Smaller = lower latency, more CPU.");
    }
}

TEST_F(AudioSettings, BeforeTheEngineRunsEverythingReadsEmpty)
{
    auto s = sheet();
    // The readouts have fallbacks here, not blanks. The 0.00 ms is not this one frame at 48000 Hz,
    // which would read 0.02 ms.
    EXPECT_EQ(s->grantedText(), "1 frames");
    EXPECT_EQ(s->bufferDurationText(), "0.00 ms");
    EXPECT_EQ(s->outputText(), "—");
    EXPECT_EQ(s->activeRouteText(), "—");
    EXPECT_EQ(s->channelsText(), "2 (stereo)");
}

TEST_F(AudioSettings, InputRowsSystemDefaultFirst)
{
    startEngine();
    auto s = sheet();
    const QVariantList rows = s->inputRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap()["name"].toString(), "System Default");
    EXPECT_EQ(rows[0].toMap()["id"].toString(), "");
    EXPECT_EQ(rows[1].toMap()["name"].toString(), "Fake In");
    EXPECT_EQ(rows[1].toMap()["id"].toString(), "fake:Fake In");
    // No input has been chosen yet, so the default row is the one marked, although the device's
    // own input is listed too.
    EXPECT_EQ(selected(rows, "name"), QStringList{"System Default"});
    EXPECT_EQ(selected(s->bufferTiles(), "frames"), QStringList{"256"});
}

TEST_F(AudioSettings, ChoosingAnInputRebuildsAndReadsTheRouteAgainTwice)
{
    startEngine();
    auto s = sheet();
    s->selectInput(QStringLiteral("fake:Fake In"));
    EXPECT_EQ(engine->setup().inputUID, "fake:Fake In");
    EXPECT_EQ(persistence->settingsSaves, 1);
    EXPECT_EQ(haptics.softImpactCount(), 1);
    EXPECT_EQ(selected(s->inputRows(), "name"), QStringList{"Fake In"});
    EXPECT_EQ(s->activeRouteText(), "…");

    // The first re-read falls 350 ms after the choice and the second by 800 ms (349 + 1 + 450).
    // Stopping one millisecond short shows the placeholder still standing; restarting() must
    // outlast the first read and end with the second.
    scheduler.advance(349ms);
    EXPECT_EQ(s->activeRouteText(), "…");
    scheduler.advance(1ms);
    EXPECT_TRUE(s->restarting()) << "still restarting after the first read";
    scheduler.advance(450ms);
    EXPECT_FALSE(s->restarting());
    // The restarted engine names its route on its own time.
    EXPECT_TRUE(waitUntil(
        [&] {
            s->refresh();
            return s->activeRouteText() == "Fake In";
        },
        kWaitMs))
        << s->activeRouteText().toStdString();
    // Both re-reads have run and neither scheduled another, so the sheet does not go on polling.
    EXPECT_EQ(scheduler.pending(), 0u);

    // The row already chosen: nothing.
    s->selectInput(QStringLiteral("fake:Fake In"));
    EXPECT_EQ(persistence->settingsSaves, 1);
    EXPECT_EQ(haptics.softImpactCount(), 1);

    // System default: the engine holds none again.
    s->selectInput(QVariant());
    EXPECT_FALSE(engine->setup().inputUID);
    EXPECT_EQ(persistence->settingsSaves, 2);

    // The engine already holds the choice: only the sheet's selection moves.
    engine->setPreferredInput(QStringLiteral("fake:Fake In"));
    s->selectInput(QStringLiteral("fake:Fake In"));
    EXPECT_EQ(selected(s->inputRows(), "name"), QStringList{"Fake In"});
    EXPECT_EQ(persistence->settingsSaves, 2);
    // Saves and taps end level at two: repeating a choice and choosing what the engine already
    // holds added to neither count.
    EXPECT_EQ(haptics.softImpactCount(), 2);
}

// What a view sees of each change: whether the readouts were announced, and which input rows were
// inserted, removed or changed (by name). The rows are never reset, so their delegates stay.
TEST_F(AudioSettings, OnlyARealChangeIsAnnouncedAndOnlyTheRowsItTouches)
{
    struct Case {
        const char* what;
        std::function<void(AudioSettingsSheet&)> act;
        // Unset where the engine may answer a new list of inputs on its own time (a real change).
        std::optional<bool> announced;
        // Names in the order the model signalled them. They are compared whole, so a row signalled
        // twice fails the case just as an unexpected row does.
        QStringList inserted, removed, changed;
    };
    // The cases share one engine and device, so their order matters: the unplugging removes the
    // last input, which is the USB Mic the case before it added, and the input picked earlier
    // stays picked.
    const std::vector<Case> cases{
        {"shown again, nothing new", [](AudioSettingsSheet& s) { s.appear(); }, false, {}, {}, {}},
        {"a reread that finds the same", [](AudioSettingsSheet& s) { s.refresh(); }, false, {}, {}, {}},
        {"a buffer size and its two rereads",
         [&](AudioSettingsSheet& s) {
             s.selectBufferFrames(512);
             scheduler.advance(800ms);
         },
         true, {}, {}, {}},
        {"an input picked",
         [&](AudioSettingsSheet& s) {
             // The mark moves from one row to the other, so exactly these two rows change. The two
             // re-reads that follow must not signal them again.
             s.selectInput(QStringLiteral("fake:Fake In"));
             scheduler.advance(800ms);
         },
         true, {}, {}, {"System Default", "Fake In"}},
        {"an input plugged in meanwhile",
         [&](AudioSettingsSheet& s) {
             {
                 // The inner block releases the mutex before appear() runs, so that whatever the
                 // sheet asks of the device finds it free.
                 std::lock_guard lock(shared->mutex);
                 shared->inputs.push_back({"fake:USB Mic", "USB Mic", "fake"});
             }
             s.appear();
         },
         std::nullopt, {"USB Mic"}, {}, {}},
        {"an input unplugged meanwhile",
         [&](AudioSettingsSheet& s) {
             {
                 std::lock_guard lock(shared->mutex);
                 shared->inputs.pop_back();
             }
             s.appear();
         },
         std::nullopt, {}, {"USB Mic"}, {}},
    };
    startEngine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = sheet();
        // A restart the case before asked for brings its readouts in on the engine's time: the
        // sheet is shown again until a showing finds nothing new (never, were every showing
        // announced).
        ASSERT_TRUE(waitUntil(
            [&] {
                // A new spy for each try counts that showing alone; one kept across tries would
                // stay non-empty after the first announcement and the wait could not end.
                QSignalSpy quiet(s.get(), &AudioSettingsSheet::changed);
                s->appear();
                return quiet.isEmpty();
            },
            kWaitMs));
        KeyedRowsModel& rows = *s->inputRowsModel();
        const auto name = [&](int row) { return rows.get(row).value("name").toString(); };
        QStringList inserted, removed, changed;
        QObject::connect(&rows, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
            for (int i = first; i <= last; ++i)
                inserted << name(i);
        });
        // Listens before the removal, not after it, because the name has to be read while the row
        // is still in the model.
        QObject::connect(&rows, &QAbstractItemModel::rowsAboutToBeRemoved, [&](const QModelIndex&, int first, int last) {
            for (int i = first; i <= last; ++i)
                removed << name(i);
        });
        // The range is inclusive, so a signal spanning more rows than really changed would add
        // their names and fail the comparison.
        QObject::connect(&rows, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
            for (int i = from.row(); i <= to.row(); ++i)
                changed << name(i);
        });
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy announced(s.get(), &AudioSettingsSheet::changed);

        c.act(*s);
        // An unset expectation skips this check alone; the row lists below are still compared.
        if (c.announced) {
            EXPECT_EQ(!announced.isEmpty(), *c.announced);
        }
        EXPECT_EQ(inserted, c.inserted);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(changed, c.changed);
        EXPECT_TRUE(resets.isEmpty());
        // A choice may have restarted the engine, so the next case waits until it runs again
        // before changing anything.
        ASSERT_TRUE(waitUntil([&] { return engine->engineRunning(); }, kWaitMs));
    }
}

TEST_F(AudioSettings, ChoosingABufferSizeSavesItAndKeepsTheRouteName)
{
    startEngine();
    auto s = sheet();
    s->selectBufferFrames(256);
    EXPECT_EQ(persistence->settingsSaves, 0) << "the tile already chosen";

    s->selectBufferFrames(512);
    EXPECT_EQ(engine->setup().bufferFrames, 512);
    EXPECT_EQ(persistence->settingsSaves, 1);
    EXPECT_EQ(haptics.softImpactCount(), 1);
    EXPECT_EQ(selected(s->bufferTiles(), "frames"), QStringList{"512"});
    // Unlike choosing an input, a new buffer size leaves the route as it was, so the name stays up
    // with no placeholder or restarting state, though re-reads are still scheduled.
    EXPECT_FALSE(s->restarting());
    EXPECT_EQ(s->activeRouteText(), "Fake In");
    scheduler.advance(800ms);
    EXPECT_EQ(scheduler.pending(), 0u);

    // A sheet closed before its reads: they find nothing to read into.
    s->selectBufferFrames(1024);
    s.reset();
    // Nothing is expected afterwards: the check is that the re-reads left pending by the choice of
    // 1024 can fire once the sheet is destroyed.
    scheduler.advance(800ms);
}

TEST_F(AudioSettings, MonitorToggleReachesTheEngine)
{
    startEngine();
    // Switched on before the sheet exists, so the first expectation tests what the sheet takes
    // from the engine; the toggles after it test the other direction.
    engine->setIsMonitoring(true);
    auto s = sheet();
    EXPECT_TRUE(s->monitorOn());
    s->setMonitorOn(false);
    EXPECT_FALSE(engine->isMonitoring());
    s->setMonitorOn(true);
    EXPECT_TRUE(engine->isMonitoring());
}

} // namespace
