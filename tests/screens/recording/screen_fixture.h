#pragma once

// One recording screen as the app makes it, on a fake audio device the test renders by hand, a
// store in a temporary folder, and time in the test's hands: nothing scheduled runs until the
// test moves the clock, no file is read off the main thread until it flushes, and the step
// timer never advances.

#include "audio/engine_persistence.h"
#include "fake_audio_device.h"
#include "launch/sorv_record_request.h"
#include "look/sorv_tweaks.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_status.h"
#include "session_fixture.h"
#include "social/social_poster.h"
#include "store/model/sorv_tape.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/take_saver.h"
#include "support/held_offloads.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace sorv::test {

// Counts what the engine stores, without storing it.
struct CountingPersistence : EnginePersistence {
    int settingsSaves = 0;
    int chainSaves = 0;
    void loadSettings(SorvAudioEngine&) override {}
    void saveSettings(SorvAudioEngine&) override { ++settingsSaves; }
    void restoreFX(SorvAudioEngine&) override {}
    void saveFXChain(SorvAudioEngine&) override { ++chainSaves; }
    void applyNewerSharedPatch(SorvAudioEngine&) override {}
};

struct ScreenFixture {
    QTemporaryDir dir;
    PellimarShared noFamily{std::nullopt};
    std::unique_ptr<SorvStore> store;
    std::shared_ptr<FakeAudioDevice::Shared> device = std::make_shared<FakeAudioDevice::Shared>();
    FakeAudioDevice* fake = nullptr;
    CountingPersistence* persistence = nullptr;
    SorvTweaks tweaks;
    QSettings defaults;
    VirtualTime time;
    HeldOffloads offloaded;
    std::vector<std::pair<std::string, std::string>> logs;
    std::vector<std::pair<std::int64_t, std::int64_t>> analyzed;
    SorvRecordRequest request;
    ScreenOwnership ownership;
    std::vector<std::pair<QUuid, QString>> exits;
    // The app's poster; nothing here posts through it unless a test points postThrough elsewhere.
    SocialPoster poster;
    SocialPoster* postThrough = &poster;
    // The ways out's services; a test sets what it needs before making the screen.
    ShareServices share;
    // The app's screen video; none unless a test hands one in.
    VideoCapture* video = nullptr;
    std::vector<std::optional<Rgba>> colors;
    // The tape file's reads, when a test injects a fault there; the real reader otherwise.
    std::function<FileResult<std::int64_t>(TapeReader&, float*, std::int64_t)> readTapePiece;
    int softImpacts = 0;
    std::unique_ptr<RecordingScreenController> screen;

    ScreenFixture() : defaults(dir.filePath("defaults.ini"), QSettings::IniFormat)
    {
        store = std::make_unique<SorvStore>(dir.path(), &noFamily);
    }

    RecordingScreenController::Services services()
    {
        RecordingScreenController::Services s;
        s.session.softImpact = [this] { ++softImpacts; };
        s.session.log = [this](std::string_view e, std::string_view d) { logs.emplace_back(e, d); };
        s.session.after = [this](std::chrono::milliseconds d, std::function<void()> a) { time.after(d, std::move(a)); };
        s.session.offload = offloaded.service();
        // A recognisable picture: the analysed range's length; the ranges are kept in order.
        s.session.analyzeSpectrum = [this](const SorvTape&, std::int64_t from, std::int64_t to) {
            analyzed.emplace_back(from, to);
            return [n = float(to - from)] { return std::vector<float>{n}; };
        };
        s.session.now = [] { return Date{2000.0}; };
        s.session.applyPickedColor = [this](std::optional<Rgba> c) { colors.push_back(c); };
        s.session.defaults = &defaults;
        s.session.readTapePiece = readTapePiece;
        s.request = &request;
        s.ownership = &ownership;
        s.poster = postThrough;
        s.share = share;
        s.videoCapture = video;
        if (s.share.temporaryFolder.isEmpty())
            s.share.temporaryFolder = dir.filePath("tmp");
        if (!s.share.vindleContainer)
            s.share.vindleContainer = [this] { return dir.filePath("vindle-group"); };
        s.onExitSaved = [this](const QUuid& id, const QString& duration) { exits.emplace_back(id, duration); };
        s.clock = [] { return std::chrono::nanoseconds(0); };
        return s;
    }

    static SorvRecording newSketch()
    {
        SorvRecording s;
        s.id = QUuid::createUuid();
        s.createdAt = Date{1000.0};
        s.sampleRate = 48000;
        s.channels = 2;
        return s;
    }

    // Makes the screen without showing it.
    RecordingScreenController& make(SorvRecording sketch)
    {
        auto owned = std::make_unique<FakeAudioDevice>(device);
        fake = owned.get();
        auto counting = std::make_unique<CountingPersistence>();
        persistence = counting.get();
        auto engine = std::make_unique<SorvAudioEngine>(std::move(counting), std::move(owned));
        screen = std::make_unique<RecordingScreenController>(std::move(sketch), *store, std::move(engine), tweaks,
                                                             services());
        return *screen;
    }

    // Makes the screen, appears and runs the startup task up to the file read.
    RecordingScreenController& open(SorvRecording sketch)
    {
        make(std::move(sketch));
        screen->appear();
        screen->startup();
        return *screen;
    }

    bool waitForEngine()
    {
        return waitUntil([this] { return screen->engine().engineRunning(); }, 10000);
    }

    // Renders blocks of a steady input through the screen's engine.
    void render(int blocks, float level = 0.0f, unsigned n = 256)
    {
        std::vector<float> in(n, level), outL(n), outR(n);
        for (int b = 0; b < blocks; ++b)
            fake->render(in.data(), in.data(), outL.data(), outR.data(), n);
        screen->engine().drainRenderHandOff();
    }

    // Lets the record tail fade, then the take saver write everything it holds.
    void settleSaves()
    {
        render(40);
        for (int i = 0; i < 60 && time.pending() > 0; ++i)
            time.advance(std::chrono::milliseconds(10));
        ASSERT_TRUE(store->takeSaver().waitForSaves(60000));
    }

    // A "tape.f32" of `frames` frames, one or two floats each.
    void writeTapeFile(const QUuid& id, std::int64_t frames, int channels, float level = 0.25f)
    {
        QDir().mkpath(store->folder(id));
        QFile file(store->tapePath(id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::vector<float> samples(std::size_t(frames * channels), level);
        file.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * sizeof(float)));
    }

    void makeFifo(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }

    std::vector<std::string> events() const
    {
        std::vector<std::string> out;
        for (const auto& [event, detail] : logs)
            out.push_back(detail.empty() ? event : event + " " + detail);
        return out;
    }

    int count(const std::string& event) const
    {
        return int(std::count_if(logs.begin(), logs.end(), [&](const auto& l) { return l.first == event; }));
    }
};

} // namespace sorv::test
