#pragma once

// Helpers shared by the sketch-store tests: a store on temporary folders with its own family
// registry, fixture copying, file times, and waiting for the store's background work.

#include "store/model/sorv_tape.h"
#include "store/sketches/sorv_store.h"
#include "suite/pellimar_shared.h"
#include "support/temp_dir.h"

#include <QString>

#include <memory>
#include <optional>

namespace sorv::test {

// Copies a folder tree (hidden entries included).
void copyTree(const QString& from, const QString& to);
// Sets a file's modification time to `date`.
bool setModified(const QString& path, const Date& date);
// Runs the event loop until `done` holds or `timeoutMs` passes.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000);
// A stereo tape of `frames` frames, every sample `value`.
std::shared_ptr<SorvTape> filledTape(std::int64_t frames, float value, double rate = 48000.0);
// A sketch with one layer over `frames` frames.
SorvRecording sketchWithTake(std::int64_t frames, double rate = 48000.0, bool pending = true);

// A sketch with one take of `frames`, its tape and render written as a take's save writes them.
SorvRecording sketchWithTakeOnDisk(const SorvStore& store, std::int64_t frames);

// Whether `fd` is open on a temporary in a family's audio folder, where its copies are written
// before they take their name. Async-signal-safe, for write hooks.
bool writesAFamilyCopy(int fd);

// Documents root, family container and a store over them.
class StoreRig {
public:
    explicit StoreRig(bool withFamily = true);
    std::unique_ptr<SorvStore> open(SorvStore::Loading loading = SorvStore::Loading::now);
    QString root() const { return docs.path() + "/Sorv"; }

    TempDir docs;
    TempDir group;
    std::unique_ptr<PellimarShared> suite;
};

} // namespace sorv::test
