/*
 * Lets a test open a sketch, drive its share controller and read back what the controller did.
 * openWithAudio and openWithoutAudio put a sketch on the session and then build a controller for
 * it, so one of them comes before any use of share. What the controller reports lands in the
 * fixture's lists: presented and dismissed sheets, marks and logs. settle and render then move
 * offloaded work and the clock forward by hand.
 */
#pragma once

// A recording session with a share controller and a poster whose network exchange the test
// scripts. Time, background work and the URL launcher are the test's: nothing delayed runs until
// the clock moves, nothing offloaded until it flushes.

#include "../recording/session_fixture.h"
#include "platform/base/settings.h"
#include "screens/share/share_controller.h"
#include "share_fakes.h"
#include "social/qx_social_client.h"
#include "social/qx_social_credentials.h"
#include "social/qx_social_drop.h"
#include "social/social_fakes.h"
#include "social/social_poster.h"
#include "store/model/sorv_tape.h"
#include "support/manual_scheduler.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cmath>
#include <variant>

namespace sorv::test {

struct ShareFixture : SessionFixture {
    MemoryKeychain keychain;
    SocialTestScope scope{nullptr, &keychain};
    std::shared_ptr<ScriptedNetwork> network = std::make_shared<ScriptedNetwork>();
    std::shared_ptr<ManualScheduler> noticeTimer = std::make_shared<ManualScheduler>();
    // The initializer reads network and noticeTimer, so both must stay declared above it. The
    // callback holds its own reference to the script.
    SocialPoster poster{[n = network](const QXSocial::Drop& d) { return (*n)(d); }, noticeTimer};
    FakeLauncher fakeLauncher;
    UrlLauncher* launcher = &fakeLauncher;
    QString vindleGroup;
    std::unique_ptr<ShareController> share;
    std::vector<QString> presented, dismissed;

    ShareFixture()
    {
        vindleGroup = dir.filePath("vindle-group");
        QDir().mkpath(dir.filePath("tmp"));
        // A handle or draft left in the user settings would change which sheet a post opens, so
        // each test starts with neither.
        Settings::user()->remove(QXSocial::kHandleKey);
        Settings::user()->remove(SocialPoster::kDraftsKey);
    }

    ShareServices shareServices()
    {
        ShareServices s;
        s.after = [this](std::chrono::milliseconds d, std::function<void()> a) { time.after(d, std::move(a)); };
        s.offload = offloaded.service();
        s.log = [this](std::string_view e, std::string_view d) { logs.emplace_back(e, d); };
        s.softImpact = [this] { ++softImpacts; };
        s.markTraining = [this](const QString& step) { marks.push_back(step); };
        s.launcher = launcher;
        s.temporaryFolder = dir.filePath("tmp");
        // Asked for at each call, so a test can change vindleGroup under a live controller. The
        // launcher pointer and temporary folder are copied here, so changing those needs a new
        // controller.
        s.vindleContainer = [this] { return vindleGroup; };
        return s;
    }

    void makeController()
    {
        share = std::make_unique<ShareController>(*session, *store, poster, tweaks, shareServices());
        QObject::connect(share.get(), &ShareController::presentRequested,
                         [this](const QString& n) { presented.push_back(n); });
        QObject::connect(share.get(), &ShareController::dismissRequested,
                         [this](const QString& n) { dismissed.push_back(n); });
    }

    // Opens a saved sketch of `seconds` of a sine at `level` (its WAV render not yet written).
    void openWithAudio(const QString& name, double seconds, float level = 0.25f)
    {
        share.reset();
        const auto frames = std::int64_t(seconds * 48000);
        auto tape = std::make_shared<SorvTape>(frames, 48000.0, 1.0);
        for (std::int64_t f = 0; f < frames; ++f) {
            const float v = level * float(std::sin(2.0 * M_PI * 220.0 * double(f) / 48000.0));
            // Stereo samples are interleaved: frame f sits at 2f and 2f + 1, with the same value
            // in both channels.
            tape->buffer()[2 * f] = v;
            tape->buffer()[2 * f + 1] = v;
        }
        tape->setWriteEnd(frames);
        SorvRecording sketch = newSketch();
        sketch.name = name;
        sketch.sampleRate = 48000;
        sketch.channels = 2;
        sketch.lengthSamples = frames;
        (void)store->save(sketch);
        open(sketch, tape);
        makeController();
    }

    void openWithoutAudio()
    {
        share.reset();
        open(newSketch());
        makeController();
    }

    void settle(std::chrono::milliseconds by = std::chrono::milliseconds(0))
    {
        // The first flush runs work queued before the clock moves, the second runs work that the
        // timers queued on the way.
        offloaded.flush();
        time.advance(by);
        offloaded.flush();
    }

    // Runs a post's render to its hand-off or failure.
    void render()
    {
        // Five rounds of 200 ms make one virtual second, with file work flushed around each step.
        for (int i = 0; i < 5; ++i)
            settle(std::chrono::milliseconds(200));
    }

    template <class Condition>
    bool waitFor(Condition condition)
    {
        // Runs the event loop in real time, unlike settle, and returns false after 30 seconds, so
        // callers must assert the result.
        return QTest::qWaitFor(condition, 30000);
    }

    QUuid id() const { return session->sketch().id; }
};

} // namespace sorv::test
