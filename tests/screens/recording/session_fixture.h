/*
 * Wires a RecordingSession to callbacks that note what it asks for, so tests can check its effects
 * as plain counters, lists and values. The constructor builds the store, then the engine, then
 * calls open, which makes the session with the callbacks from services and gives it a tape. A take
 * is driven by toggling record on the session, feeding the engine through record, and calling
 * settleSaves before the saved result is relied on.
 */
#pragma once

// A recording session on the offline engine harness, a store in a temporary folder, and time and
// background work in the test's hands: nothing scheduled runs until the test moves the clock, and
// nothing offloaded runs until it flushes.

#include "engine_harness.h"
#include "look/sorv_tweaks.h"
#include "session/recording_session.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/take_saver.h"
#include "suite/pellimar_shared.h"
#include "support/held_offloads.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sorv::test {

class VirtualTime {
public:
    void after(std::chrono::milliseconds delay, std::function<void()> action)
    {
        // Keyed by absolute time: a 50 ms delay asked for at 100 ms is stored at 150. Equal times
        // run in the order they were added, as a multimap keeps it.
        due_.emplace(now_ + delay, std::move(action));
    }
    void advance(std::chrono::milliseconds by)
    {
        const auto end = now_ + by;
        // The front is read afresh each round because an action may schedule more. Advancing 30 ms
        // from 0 over an action that re-arms itself every 10 ms runs it at 10, 20 and 30 and
        // leaves 40 pending.
        while (!due_.empty() && due_.begin()->first <= end) {
            auto first = due_.begin();
            // Set before the action runs, so a delay it asks for counts from its own due time, not
            // from the end of the jump.
            now_ = first->first;
            auto action = std::move(first->second);
            due_.erase(first);
            action();
        }
        now_ = end;
    }
    std::size_t pending() const { return due_.size(); }

private:
    std::chrono::milliseconds now_{0};
    std::multimap<std::chrono::milliseconds, std::function<void()>> due_;
};

// The session is declared last and so destroyed first, while the members its callbacks write to
// still exist. Those callbacks capture `this`, so a fixture must stay at one address.
struct SessionFixture {
    QTemporaryDir dir;
    PellimarShared noFamily{std::nullopt};
    std::unique_ptr<SorvStore> store;
    std::unique_ptr<EngineHarness> h;
    SorvTweaks tweaks;
    QSettings defaults;
    VirtualTime time;
    HeldOffloads offloaded;
    std::vector<QString> marks;
    std::vector<std::pair<std::string, std::string>> logs;
    int softImpacts = 0;
    int selections = 0;
    int waterfallClears = 0;
    int canvasResets = 0;
    std::optional<Rgba> appliedColor;
    std::unique_ptr<RecordingSession> session;

    explicit SessionFixture(double rate = 48000, SorvRecording sketch = newSketch())
        : defaults(dir.filePath("defaults.ini"), QSettings::IniFormat)
    {
        store = std::make_unique<SorvStore>(dir.path(), &noFamily);
        h = std::make_unique<EngineHarness>(rate);
        open(std::move(sketch));
    }

    static SorvRecording newSketch()
    {
        SorvRecording s;
        s.id = QUuid::createUuid();
        s.createdAt = Date{1000.0};
        return s;
    }

    RecordingSession::Services services()
    {
        RecordingSession::Services s;
        s.softImpact = [this] { ++softImpacts; };
        s.selection = [this] { ++selections; };
        s.markTraining = [this](const QString& step) { marks.push_back(step); };
        s.log = [this](std::string_view e, std::string_view d) { logs.emplace_back(e, d); };
        s.after = [this](std::chrono::milliseconds d, std::function<void()> a) { time.after(d, std::move(a)); };
        s.offload = offloaded.service();
        // A recognisable picture: the analysed range's length.
        s.analyzeSpectrum = [](const SorvTape&, std::int64_t from, std::int64_t to) {
            return [n = float(to - from)] { return std::vector<float>{n}; };
        };
        s.now = [] { return Date{2000.0}; };
        s.canvas.clearWaterfall = [this] { ++waterfallClears; };
        s.canvas.resetBlockWall = [this] { ++canvasResets; };
        s.canvas.resetInk = [this] { ++canvasResets; };
        s.canvas.resetLeaves = [this] { ++canvasResets; };
        s.canvas.armCursorArrival = [this] { ++canvasResets; };
        s.applyPickedColor = [this](std::optional<Rgba> c) { appliedColor = c; };
        s.defaults = &defaults;
        return s;
    }

    void open(SorvRecording sketch, std::shared_ptr<SorvTape> tape = nullptr)
    {
        // Assigning the new session directly would build it while the old one was still alive on
        // the same engine and store.
        session.reset();
        session = std::make_unique<RecordingSession>(std::move(sketch), *store, *h->engine, tweaks, services());
        session->setTape(std::move(tape));
        session->take().connectTakeCuts();
        h->run(2, 256); // the engine has rendered, so it can record
    }

    // Records `seconds` of a steady input in blocks of `block` frames.
    void record(double seconds, float level = 0.5f, unsigned block = 256)
    {
        // Rounded to whole blocks: 0.5 s at 48000 in blocks of 256 is 93.75, so 94 blocks or 24064
        // frames. Checks on a take's length need a tolerance.
        const int blocks = int(seconds * h->engine->sampleRate() / block + 0.5);
        for (int i = 0; i < blocks; ++i)
            h->run(1, block, [level](std::int64_t, int) { return level; });
    }

    // Lets the record tail fade, then the take saver write everything it holds.
    void settleSaves()
    {
        h->run(40, 256);
        // Steps at most 600 ms in all, and stops early once nothing is pending; saves are waited
        // for only after that, as a timer may be what starts them.
        for (int i = 0; i < 60 && time.pending() > 0; ++i)
            time.advance(std::chrono::milliseconds(10));
        ASSERT_TRUE(store->takeSaver().waitForSaves(60000));
    }

    // Null while the store has no sketch with this id, so tests assert it before reading through
    // it.
    const SorvRecording* stored() const { return store->find(session->sketch().id); }

    int marked(const QString& step) const { return int(std::count(marks.begin(), marks.end(), step)); }
};

} // namespace sorv::test
