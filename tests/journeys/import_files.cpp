#include "journeys/import_files.h"

#include "app/sorv_app.h"
#include "journeys/library_steps.h"
#include "journeys/support/journey_app.h"
#include "journeys/support/tone_rig.h"
#include "store/sketches/sorv_store.h"
#include "support/qml_items.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <algorithm>

namespace sorv::test {

namespace {

constexpr int kSettleMs = 300;

// How many of the picture's pixels differ from its first one: a blank painting has none.
int markedPixels(const QImage& picture)
{
    const QRgb ground = picture.pixel(0, 0);
    int marked = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            marked += std::abs(qRed(p) - qRed(ground)) + std::abs(qGreen(p) - qGreen(ground)) +
                    std::abs(qBlue(p) - qBlue(ground)) > 24;
        }
    return marked;
}

// Plays the open sketch from its start and listens: the tone all along `ms` after it settles.
void expectPlaysTheTone(JourneyApp& app, ToneRig& sound, int ms, const QString& what)
{
    const int plays = app.eventCount("transport.play");
    ASSERT_TRUE(app.click("clusterPlay")) << what.toStdString();
    ASSERT_TRUE(app.waitForEvent("transport.play", plays + 1)) << what.toStdString();
    std::vector<float> heard = sound.listen(kSettleMs + ms);
    const auto settle = std::min(heard.size(), std::size_t(sound.sampleRate() * kSettleMs / 1000));
    heard.erase(heard.begin(), heard.begin() + std::ptrdiff_t(settle));
    EXPECT_TRUE(sound.carriesTone(heard)) << what.toStdString() << ": levels every 250 ms "
                                          << ::testing::PrintToString(sound.levels(heard, 250)) << ", "
                                          << sound.frequency(heard) << " Hz";
    app.click("clusterPlay");
}

} // namespace

void importFiles(QSize size, const QString& shot)
{
    TempDir files;
    ASSERT_EQ(makeToneFiles(files.path(), QStringLiteral("riff"), {"wav", "mp3", "flac"}).size(), 3)
        << "ffmpeg made no tone files";
    ToneRig sound;
    ASSERT_TRUE(sound.ready()) << sound.failure();
    // The app's outputs carry only what it plays.
    sound.setTone(false);
    JourneyApp app;
    ASSERT_TRUE(app.launch(size));
    ASSERT_NO_FATAL_FAILURE(goToLibrary(app));
    ASSERT_NO_FATAL_FAILURE(importThroughThePicker(app, files.path(), 3));

    std::vector<QUuid> imported;
    for (const QString name : {"riff-flac", "riff-mp3", "riff-wav"}) {
        const QUuid id = sketchNamed(app, name);
        ASSERT_FALSE(id.isNull()) << name.toStdString() << " is not in the library";
        EXPECT_FALSE(app.root().store().find(id)->waveform.empty()) << name.toStdString();
        imported.push_back(id);
    }

    // Each row of the list shows its waveform.
    for (const QUuid& id : imported) {
        const std::string name = app.root().store().find(id)->name.toStdString();
        QQuickItem* row = nullptr;
        ASSERT_TRUE(app.waitFor([&] { return (row = rowOf(app, id)) != nullptr; })) << name << " has no row";
        QQuickItem* painting = findItem(row, QStringLiteral("sketchPreview"));
        ASSERT_TRUE(painting && painting->isVisible()) << name << ": the row shows no waveform";
        // Drawn once the row's picture is ready, which a busy machine takes a while to be.
        const QRectF area = painting->mapRectToScene(QRectF(0, 0, painting->width(), painting->height()));
        QImage picture;
        const auto drawn = [&] {
            picture = app.window()->grabWindow().copy(area.toAlignedRect());
            return markedPixels(picture) > picture.width() * picture.height() / 20;
        };
        EXPECT_TRUE(app.waitFor(drawn)) << name << ": the row is blank";
    }

    // Each opens and plays.
    for (const QUuid& id : imported) {
        // A copy: the store's list is replaced as the sketch opens and plays.
        const SorvRecording* sketch = app.root().store().find(id);
        ASSERT_TRUE(sketch) << "an imported sketch left the library";
        const QString name = sketch->name;
        ASSERT_NO_FATAL_FAILURE(openFromLibrary(app, id));
        ASSERT_TRUE(sound.waitUntilWired()) << "the app's outputs never reached the meter: " << sound.whyNotWired();
        expectPlaysTheTone(app, sound, 2000, name);
        ASSERT_NO_FATAL_FAILURE(goToLibrary(app));
    }
    EXPECT_TRUE(app.screenshot(shot));
    app.quit();
}

} // namespace sorv::test
