// A loaded library keeps its takes' strokes in each sketch's "meta.json" until something reads them:
// what is read, saved and shown is what the sketch holds, as if every stroke had been in memory.

#include "store/sketches/sorv_store.h"
#include "store/sketches/sorv_store_list_model.h"

#include "platform/files/atomic_file.h"
#include "store/model/tape_writer.h"
#include "store_test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <vector>

namespace sorv::test {
namespace strokes_on_disk {

constexpr std::int64_t kFrames = 4800;

std::vector<WaveformStroke> strokesOf(int take)
{
    std::vector<WaveformStroke> strokes;
    for (int i = 0; i < 50; ++i)
        strokes.push_back({float((i * (take + 3)) % 17) / 16.0f});
    return strokes;
}

// A sketch of three takes, each with strokes of its own, every other one with a spectral picture,
// its tape on disk.
SorvRecording sketchOfThreeTakes(SorvStore& store)
{
    SorvRecording sketch = sketchWithTakeOnDisk(store, kFrames);
    sketch.layerSnapshots.clear();
    for (int take = 0; take < 3; ++take) {
        WaveformLayer layer;
        layer.lengthSamples = kFrames;
        layer.sampleRate = 48000.0;
        layer.strokes = strokesOf(take);
        layer.createdAt = Date{1000.0 + take};
        layer.peak = 0.5f;
        if (take % 2 == 0)
            layer.spectral = std::vector<float>(576, 0.1f * float(take + 1));
        sketch.layerSnapshots.push_back(std::move(layer));
    }
    return sketch;
}

SorvRecording onDisk(const SorvStore& store, const QUuid& id)
{
    QFile file(store.folder(id) + QStringLiteral("/meta.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    auto decoded = SorvRecording::decode(std::string_view(text.constData(), std::size_t(text.size())));
    EXPECT_TRUE(decoded.ok());
    return decoded.ok() ? *decoded : SorvRecording{};
}

void rewrite(const SorvStore& store, const SorvRecording& sketch)
{
    auto text = sketch.encode();
    ASSERT_TRUE(text.ok());
    ASSERT_TRUE(writeFileAtomically(store.folder(sketch.id) + QStringLiteral("/meta.json"),
                                    QByteArray::fromStdString(*text))
                    .ok());
}

bool anyInMemory(const SorvRecording& sketch)
{
    for (const WaveformLayer& layer : sketch.layerSnapshots)
        if (layer.strokes.isInMemory())
            return true;
    return false;
}

// Listed, a sketch's takes are in their description; its row shows it without reading them (nor its
// spectral pictures); read, each take has its own strokes; a save of a sketch never opened (a
// rename) writes every take's strokes and spectral picture as they were.
TEST(StrokesOnDisk, ASketchListedReadsAndSavesItsTakesAsTheyWere)
{
    StoreRig rig(false);
    SorvRecording saved;
    std::vector<float> overview;
    {
        auto store = rig.open();
        saved = sketchOfThreeTakes(*store);
        ASSERT_TRUE(store->save(saved).ok());
        overview = onDisk(*store, saved.id).waveform;
    }
    ASSERT_FALSE(overview.empty());
    auto store = rig.open();
    ASSERT_NE(store->find(saved.id), nullptr);
    EXPECT_FALSE(anyInMemory(*store->find(saved.id)));

    SorvStoreListModel model(*store);
    const auto row = model.data(model.index(0), SorvStoreListModel::RecordingRole).value<SorvRecording>();
    ASSERT_EQ(row.layerSnapshots.size(), 3u);
    for (const WaveformLayer& layer : row.layerSnapshots)
        EXPECT_FALSE(layer.spectral);
    EXPECT_FALSE(anyInMemory(*store->find(saved.id)));

    SorvRecording renamed = *store->find(saved.id);
    renamed.name = QStringLiteral("renamed");
    ASSERT_TRUE(store->save(renamed).ok());
    const SorvRecording written = onDisk(*store, saved.id);
    EXPECT_EQ(written.name, QStringLiteral("renamed"));
    ASSERT_EQ(written.layerSnapshots.size(), 3u);
    for (std::size_t take = 0; take < 3; ++take) {
        EXPECT_EQ(written.layerSnapshots[take].strokes.values(), strokesOf(int(take))) << take;
        EXPECT_EQ(written.layerSnapshots[take].spectral, saved.layerSnapshots[take].spectral) << take;
        EXPECT_EQ(store->find(saved.id)->layerSnapshots[take].strokes.values(), strokesOf(int(take))) << take;
    }
    EXPECT_EQ(written.waveform, overview);
}

// A take repaired by the load (faint strokes without their peak, scaled) is read back as repaired.
TEST(StrokesOnDisk, ATakeRepairedByTheLoadIsReadAsWrittenBack)
{
    StoreRig rig(false);
    SorvRecording faint;
    {
        auto store = rig.open();
        faint = sketchOfThreeTakes(*store);
        faint.layerSnapshots.resize(1);
        faint.layerSnapshots[0].strokes = std::vector<WaveformStroke>{{0.05f}, {0.2f}, {0.1f}};
        faint.layerSnapshots[0].peak.reset();
        ASSERT_TRUE(store->save(faint).ok());
    }
    auto store = rig.open();
    const SorvRecording* listed = store->find(faint.id);
    ASSERT_NE(listed, nullptr);
    const std::vector<WaveformStroke> read = listed->layerSnapshots.at(0).strokes.values();
    EXPECT_EQ(read, onDisk(*store, faint.id).layerSnapshots.at(0).strokes.values());
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].amplitude, 1.0f);
}

// A description rewritten after the load (by a copy of the app elsewhere, a sync, a hand): a take
// whose strokes are still in it, anywhere, reads them; one whose strokes are gone reads the take now
// at its place, or none.
TEST(StrokesOnDisk, ADescriptionChangedAfterTheLoadGivesWhatItHolds)
{
    const struct {
        const char* what;
        std::function<void(SorvRecording&)> change;
        std::vector<std::vector<WaveformStroke>> read; // per listed take
    } cases[] = {
        {"takes moved", [](SorvRecording& s) { std::swap(s.layerSnapshots[0], s.layerSnapshots[2]); },
         {strokesOf(0), strokesOf(1), strokesOf(2)}},
        {"a take's strokes replaced", [](SorvRecording& s) { s.layerSnapshots[1].strokes = strokesOf(7); },
         {strokesOf(0), strokesOf(7), strokesOf(2)}},
        {"the last take gone", [](SorvRecording& s) { s.layerSnapshots.pop_back(); },
         {strokesOf(0), strokesOf(1), {}}},
        {"the description gone", nullptr, {{}, {}, {}}},
    };
    for (const auto& c : cases) {
        StoreRig rig(false);
        SorvRecording saved;
        {
            auto store = rig.open();
            saved = sketchOfThreeTakes(*store);
            ASSERT_TRUE(store->save(saved).ok()) << c.what;
        }
        auto store = rig.open();
        if (c.change) {
            SorvRecording changed = onDisk(*store, saved.id);
            c.change(changed);
            rewrite(*store, changed);
        } else {
            ASSERT_TRUE(QFile::remove(store->folder(saved.id) + QStringLiteral("/meta.json"))) << c.what;
        }
        const SorvRecording* listed = store->find(saved.id);
        ASSERT_NE(listed, nullptr) << c.what;
        ASSERT_EQ(listed->layerSnapshots.size(), 3u) << c.what;
        for (std::size_t take = 0; take < 3; ++take)
            EXPECT_EQ(listed->layerSnapshots[take].strokes.values(), c.read[take]) << c.what << ", take " << take;
    }
}

} // namespace strokes_on_disk
} // namespace sorv::test
