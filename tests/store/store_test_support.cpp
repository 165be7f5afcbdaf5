/*
 * Builds the fixtures for the store tests, from folders and tapes up to a take saved on disk, and
 * drives the Qt event loop while a test waits. A saved take is layered: a recording with one layer
 * is made in memory, then a constant-level tape of the same length goes through TapeWriter to the
 * paths the given store names. StoreRig supplies such a store over its own temporary folders.
 */
#include "store_test_support.h"

#include "store/model/tape_writer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace sorv::test {

void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The cut leaves the leading slash on, so "/a/b/c" copied from "/a/b" lands at to + "/c";
        // `from` must therefore not end in a slash.
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

bool setModified(const QString& path, const Date& date)
{
    QFile file(path);
    // setFileTime needs an open file, and ReadWrite opens it without truncating; a missing file
    // would be created empty.
    return file.open(QIODevice::ReadWrite) && file.setFileTime(date.toQDateTime(), QFileDevice::FileModificationTime);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

std::shared_ptr<SorvTape> filledTape(std::int64_t frames, float value, double rate)
{
    auto tape = std::make_shared<SorvTape>(frames, rate, 0.0);
    std::vector<float> chunk(2 * 4096, value);
    // For 10000 frames the writes are 4096, 4096 and 1808; a full last chunk would run past
    // capacity and set the tape's clamp flag.
    for (std::int64_t f = 0; f < frames; f += 4096)
        tape->replaceFrames(f, chunk.data(), std::min<std::int64_t>(4096, frames - f));
    return tape;
}

SorvRecording sketchWithTake(std::int64_t frames, double rate, bool pending)
{
    SorvRecording r;
    r.id = QUuid::createUuid();
    r.name = QStringLiteral("take test");
    r.createdAt = Date::now();
    r.sampleRate = rate;
    r.lengthSamples = frames;
    r.channels = 2;
    WaveformLayer layer;
    layer.lengthSamples = frames;
    layer.sampleRate = rate;
    layer.strokes = {WaveformStroke{0.5f}, WaveformStroke{1.0f}};
    layer.createdAt = Date::now();
    layer.peak = 0.5f;
    if (pending)
        layer.pending = true;
    r.layerSnapshots = {layer};
    return r;
}

// `group` must stay declared before `suite`, since members are initialised in that order and its
// path is read here.
StoreRig::StoreRig(bool withFamily)
    : suite(std::make_unique<PellimarShared>(withFamily ? std::optional<QString>(group.path()) : std::nullopt))
{}

SorvRecording sketchWithTakeOnDisk(const SorvStore& store, std::int64_t frames)
{
    SorvRecording sketch = sketchWithTake(frames, 48000.0, false);
    QDir().mkpath(store.folder(sketch.id));
    std::int64_t bytes = 0;
    EXPECT_TRUE(TapeWriter(*filledTape(frames, 0.5f))
                    .writeTapeAndRender(store.tapePath(sketch.id), store.wavPath(sketch), frames, bytes, nullptr)
                    .ok());
    return sketch;
}

// The store gets a bare pointer to `suite`, so the rig must outlive it.
std::unique_ptr<SorvStore> StoreRig::open(SorvStore::Loading loading)
{
    return std::make_unique<SorvStore>(root(), suite.get(), SorvStore::Services{}, loading);
}

bool writesAFamilyCopy(int fd)
{
    char link[64];
    char target[4096] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink adds no terminator; the zeroed buffer and the byte held back provide it.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    // The dot matches only hidden names directly under an audio folder; a failed readlink gives -1
    // and so false.
    return n > 0 && std::strstr(target, "/audio/.");
}

} // namespace sorv::test
