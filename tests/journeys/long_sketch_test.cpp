// J: a long sketch opens at once: its tape arrives from the disk a piece at a time while the
// screen shows the sketch, the canvas and the strip veil what is still on its way and the status
// line counts it in; R pressed meanwhile records nothing (a take then would have been saved over
// the tape still being read), and once the tape is in a take records onto it and the whole tape
// is kept.
#include "app/sorv_app.h"
#include "journeys/library_steps.h"
#include "journeys/support/journey_app.h"
#include "platform/files/json_coding.h"
#include "platform/base/settings.h"
#include "screens/library/library_controller.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "screens/recording/shell/recording_status.h"
#include "session/tape_arrival.h"
#include "screens/recording/controls/transport_controls.h"
#include "store/sketches/sorv_store.h"
#include "store/model/sorv_tape.h"
#include "store/model/tape_reader.h"
#include "store/model/tape_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>

#include <algorithm>

using namespace sorv;
using namespace sorv::test;

namespace {

constexpr double kRate = 48000.0;
constexpr std::int64_t kFrames = std::int64_t(kRate) * 180; // three minutes: nine pieces

// A saved sketch of one take over a quiet tape of `frames`, made `ageSeconds` ago, in the
// documents folder the app is pointed at; its id.
QUuid saveSketch(const QString& name, std::int64_t frames, double ageSeconds)
{
    SorvRecording sketch;
    sketch.id = QUuid::createUuid();
    sketch.name = name;
    sketch.createdAt = Date{Date::now().seconds - ageSeconds};
    sketch.sampleRate = kRate;
    sketch.channels = 2;
    sketch.lengthSamples = frames;
    WaveformLayer layer;
    layer.lengthSamples = frames;
    layer.sampleRate = kRate;
    layer.createdAt = sketch.createdAt;
    std::vector<WaveformStroke> strokes(std::size_t(frames * 18 / std::int64_t(kRate))); // 18 a second
    for (std::size_t i = 0; i < strokes.size(); ++i)
        strokes[i].amplitude = float(0.3 + 0.6 * double(i % 90) / 90.0);
    layer.strokes = std::move(strokes);
    sketch.layerSnapshots = {layer};
    sketch.waveform = SorvRecording::flattenWaveform(sketch.layerSnapshots, sketch.lengthSamples, 96);

    SorvStore store;
    EXPECT_TRUE(store.saveNew(sketch));
    auto tape = SorvTape::make(frames, kRate, 0.0);
    EXPECT_TRUE(tape.ok());
    float* samples = (*tape)->buffer();
    for (std::int64_t i = 0; i < 2 * frames; ++i)
        samples[i] = (i / 96) % 2 ? 0.1f : -0.1f;
    (*tape)->setWriteEnd(frames);
    std::int64_t bytes = 0;
    EXPECT_TRUE(TapeWriter(**tape)
                    .writeTapeAndRender(store.tapePath(sketch.id), store.wavPath(sketch), frames, bytes, {})
                    .ok());
    return sketch.id;
}

// What the screen showed and did at one arrival of a piece.
struct Seen {
    std::int64_t frames = 0;
    QString line;
    bool recordEnabled = true;
    bool veilShown = false;
};

} // namespace

TEST(Journey, LongSketch)
{
    TempDir dir;
    qputenv("SORV_DOCUMENTS_DIR", dir.file("documents").toUtf8());
    QDir().mkpath(dir.file("documents"));
    const QUuid id = saveSketch(QStringLiteral("Long evening"), kFrames, 3600.0);
    ASSERT_FALSE(id.isNull());
    // The launch reopens the last sketch: a short one here, so the long one is opened once, from
    // its row, and no load but that one can answer for it.
    const QUuid last = saveSketch(QStringLiteral("Short note"), std::int64_t(kRate), 60.0);
    ASSERT_FALSE(last.isNull());
    Settings::user()->setValue(LibraryController::kLastOpenedKey, uuidText(last));
    JourneyApp app;
    ASSERT_TRUE(app.launch(QSize(1180, 820)));
    ASSERT_TRUE(app.waitFor([&] {
        const RecordingScreenController* open = app.root().recordingScreens().current();
        return open && open->sketchId() == last;
    })) << "the launch did not reopen the last sketch";
    ASSERT_TRUE(app.waitForEvent(QStringLiteral("loadTape.done"))) << app.log().toStdString();
    ASSERT_NO_FATAL_FAILURE(goToLibrary(app));

    // The sketch opens from its row; its screen is followed from the moment it is made, before a
    // piece of its tape can have come back.
    std::vector<Seen> seen;
    // How many refusals the log held as R was pressed halfway through the load (-1: not pressed).
    int refusalsBeforeR = -1;
    RecordingScreens& screens = app.root().recordingScreens();
    QMetaObject::Connection opened = QObject::connect(&screens, &RecordingScreens::currentChanged, [&] {
        RecordingScreenController* screen = screens.current();
        if (!screen)
            return;
        TapeArrival& arrival = screen->session().arrival();
        QObject::connect(&arrival, &TapeArrival::changed, screen, [&, screen, &arrival = arrival] {
            if (!arrival.arriving())
                return;
            Seen s;
            s.frames = arrival.framesArrived();
            s.line = screen->status().property("tapeLoadingText").toString();
            s.recordEnabled = screen->transportControls()->recordEnabled();
            if (QQuickItem* veil = app.item(QStringLiteral("tapeArrivalVeil")))
                s.veilShown = veil->isVisible();
            seen.push_back(s);
            // Halfway: R, as a user would press it (once: the key's delivery runs the event loop,
            // which may bring the next piece's arrival here first).
            if (refusalsBeforeR < 0 && arrival.fraction() >= 0.5) {
                refusalsBeforeR = app.eventCount(QStringLiteral("detail.startTake.fail"));
                app.key(Qt::Key_R);
            }
        });
    });
    ASSERT_NO_FATAL_FAILURE(openFromLibrary(app, id));
    QObject::disconnect(opened);
    RecordingScreenController* screen = screens.current();
    ASSERT_TRUE(screen);

    // Every piece came in on its own, in order, and the screen said how far the tape had come.
    const std::int64_t pieces = (kFrames + TapeReader::kPieceFrames - 1) / TapeReader::kPieceFrames;
    ASSERT_EQ(std::int64_t(seen.size()), pieces) << app.log().toStdString();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].frames, std::min(std::int64_t(i + 1) * TapeReader::kPieceFrames, kFrames));
        EXPECT_TRUE(seen[i].line.startsWith(QStringLiteral("LOADING THE TAPE \u00b7 "))) << seen[i].line.toStdString();
        EXPECT_FALSE(seen[i].recordEnabled);
    }
    // The veil stood over what had not come yet.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const Seen& s) { return s.veilShown; }));
    // R was refused for the load: the refusal reaches the log on its own thread, after the key.
    ASSERT_GE(refusalsBeforeR, 0) << "R was never pressed during the load";
    ASSERT_TRUE(app.waitForEvent(QStringLiteral("detail.startTake.fail"), refusalsBeforeR + 1))
        << "R during the load was not refused\n"
        << app.log().toStdString();
    EXPECT_TRUE(app.log().contains(QStringLiteral("detail.startTake.fail  the tape is still loading")))
        << app.log().toStdString();
    app.screenshot(QStringLiteral("long-sketch"));

    // The tape is in: the veil and the line are gone, and a take records onto it.
    EXPECT_TRUE(screen->session().arrival().in());
    ASSERT_TRUE(screen->session().tape());
    EXPECT_EQ(screen->session().tape()->writeEnd(), kFrames);
    EXPECT_FALSE(app.item(QStringLiteral("tapeArrivalVeil")));
    EXPECT_FALSE(app.item(QStringLiteral("tapeLoadingLine")));
    ASSERT_TRUE(app.waitFor([&] { return screen->transportControls()->recordEnabled(); }));
    EXPECT_EQ(app.eventCount(QStringLiteral("engine.rec.first")), 0) << "R during the load recorded";
    const int saves = app.eventCount(QStringLiteral("take.save.ok"));
    app.key(Qt::Key_R);
    ASSERT_TRUE(app.waitForEvent(QStringLiteral("engine.rec.first"))) << app.log().toStdString();
    app.key(Qt::Key_R);
    ASSERT_TRUE(app.waitForEvent(QStringLiteral("take.save.ok"), saves + 1)) << app.log().toStdString();
    const QString tapePath = app.root().store().tapePath(id);
    app.quit();
    EXPECT_GE(QFileInfo(tapePath).size(), kFrames * 8) << "the stored tape lost what it held";
}
