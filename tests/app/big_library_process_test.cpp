// A launch over a library of 500 sketches is asked to quit (SIGTERM) while its store is still
// loading: it ends through its own quit, and every sketch is whole. Each sketch's description
// lacks its id (as one copied in from elsewhere may), so the load writes every one back as it
// reads: each description still parses afterwards, nothing half-written is left, and the next
// launch lists every sketch with no take lost. How fast the quit is, bench/app/big_library.sh
// measures; here the wait is only a ceiling.
#include "platform/files/json_coding.h"
#include "store/model/sorv_recording.h"
#include "store/sketches/sketch_files.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/take_saver.h"
#include "support/sorv_process.h"
#include "support/steady_tape.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

constexpr int kSketches = 500;
constexpr std::int64_t kFrames = 4800;

// A sketch of six takes with their strokes, every other one with its spectrum, over a short tape.
SorvRecording sixTakes()
{
    SorvRecording r;
    r.name = QStringLiteral("Sketch");
    r.createdAt = Date{1'700'000'000.0};
    r.sampleRate = 48000.0;
    r.lengthSamples = kFrames;
    r.channels = 2;
    for (int take = 0; take < 6; ++take) {
        WaveformLayer layer;
        layer.startSample = take * 400;
        layer.lengthSamples = kFrames - take * 400;
        layer.sampleRate = 48000.0;
        layer.createdAt = Date{1'700'000'000.0 + take};
        std::vector<WaveformStroke> strokes;
        for (int s = 0; s < 600; ++s)
            strokes.push_back(WaveformStroke{float((s * 7 + take) % 100) / 100.0f});
        layer.strokes = std::move(strokes);
        if (take % 2 == 0)
            layer.spectral = std::vector<float>(576, 0.25f);
        r.layerSnapshots.push_back(std::move(layer));
    }
    r.waveform = SorvRecording::flattenWaveform(r.layerSnapshots, r.lengthSamples, SorvRecording::kOverviewCount);
    return r;
}

// The one copy of the sketch's files every folder links to: its description without an id, its
// tape and its render.
QStringList writeSharedFiles(const QString& folder)
{
    QDir().mkpath(folder);
    const SorvRecording sketch = sixTakes();
    Json json = sketch.toJson();
    json.erase("id");
    auto text = encodeJson(json);
    EXPECT_TRUE(text.ok());
    QFile meta(folder + "/meta.json");
    EXPECT_TRUE(meta.open(QIODevice::WriteOnly));
    meta.write(text->data(), qint64(text->size()));
    meta.close();
    EXPECT_TRUE(writeSteadyTapeAndRender(sketchTapePath(folder), sketchRenderPath(folder, sketch), kFrames));
    return {folder + "/meta.json", sketchTapePath(folder), sketchRenderPath(folder, sketch)};
}

} // namespace

TEST(BigLibraryLaunch, ASigtermWhileTheLibraryLoadsEndsTheAppWithEverySketchWhole)
{
    TempDir dir;
    SorvProcess sorv(dir.path());
    const QString root = sorv.sketchesPath();
    const QStringList shared = writeSharedFiles(dir.path() + "/shared");
    std::vector<QUuid> ids;
    for (int i = 0; i < kSketches; ++i) {
        const QUuid id = QUuid::createUuid();
        const QString folder = root + "/" + uuidText(id);
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& file : shared)
            ASSERT_EQ(::link(QFile::encodeName(file).constData(),
                             QFile::encodeName(folder + "/" + QFileInfo(file).fileName()).constData()),
                      0);
        ids.push_back(id);
    }
    const qint64 tapeBytes = QFileInfo(shared[1]).size();
    const qint64 renderBytes = QFileInfo(shared[2]).size();

    ASSERT_TRUE(sorv.launch());
    ASSERT_TRUE(sorv.waitForEvent("store.load.start")) << sorv.log().toStdString();
    ASSERT_EQ(::kill(pid_t(sorv.pid()), SIGTERM), 0);
    ASSERT_TRUE(sorv.endedCleanly()) << sorv.log().toStdString();
    EXPECT_EQ(sorv.eventCount("app.quit"), 1) << sorv.log().toStdString();
    std::printf("the list was %s when the app quit\n", sorv.eventCount("store.loaded") > 0 ? "in" : "still loading");

    // Nothing half-written anywhere in the library.
    for (QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();)
        EXPECT_FALSE(it.next().endsWith(".part")) << it.filePath().toStdString();
    // Every description reads, as written back (with its folder's id) or as it was (without one).
    for (const QUuid& id : ids) {
        const QString folder = root + "/" + uuidText(id);
        QFile meta(folder + "/meta.json");
        ASSERT_TRUE(meta.open(QIODevice::ReadOnly)) << folder.toStdString();
        const QByteArray text = meta.readAll();
        const auto json = parseJson(std::string_view(text.constData(), std::size_t(text.size())));
        ASSERT_TRUE(json.ok()) << folder.toStdString();
        if (json->contains("id")) {
            EXPECT_EQ((*json)["id"].get<std::string>(), uuidText(id).toStdString());
        }
        EXPECT_EQ(QFileInfo(sketchTapePath(folder)).size(), tapeBytes);
        EXPECT_EQ(QFileInfo(folder + "/" + QFileInfo(shared[2]).fileName()).size(), renderBytes);
    }

    // The next launch lists every sketch and reports no take lost.
    testing::internal::CaptureStdout();
    SorvStore store(root, nullptr);
    const std::string loaded = testing::internal::GetCapturedStdout();
    for (const QUuid& id : ids)
        EXPECT_NE(store.find(id), nullptr) << uuidText(id).toStdString();
    EXPECT_TRUE(store.takeSaver().lost().isEmpty()) << loaded;
}
