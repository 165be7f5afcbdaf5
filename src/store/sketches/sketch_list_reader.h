#pragma once

// The store's load, off the main thread: every sketch folder of the store root read, each
// sketch's identity settled and its repairs made (re-saves written) on a few workers side by
// side, into the list the store then takes over in one go (SorvStore::load). Each sketch's files
// are written all-or-nothing, so a load stopped part-way leaves every sketch whole: as it was or
// as repaired.
//
// Threads: any thread. readSketchList runs its own workers and returns once they are done or
// stopped.

#include "store/model/sorv_recording.h"
#include "store/sketches/sketch_repair.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace sorv {

struct LoadedSketches {
    // What the repairs of one sketch left for the store; a re-save is already written.
    struct Repaired {
        QUuid id;
        QString folder;
        SketchRepair::Found found;
    };

    // Every sketch, newest first, as the list shows it (a repaired one as it was written back).
    std::vector<SorvRecording> recordings;
    // The folder each sketch was read from (its identity on disk).
    QHash<QUuid, QString> folders;
    // In the order the sketches were repaired.
    std::vector<Repaired> repaired;
    // The sketches whose overview is to be read from their WAV render, with the render.
    std::vector<std::pair<QUuid, QString>> peaksToRead;
};

// The entries of `root` a load looks into, in the order the folder lists them (each is checked
// for being a real folder as it is read). Main thread: the sketches made after it are the
// store's own, never read by the load.
QStringList listSketchFolders(const QString& root);

// Reads, settles and repairs every sketch of `entries` on `workers` threads (the calling one
// among them). Nothing once `stop` is requested: what it wrote so far stays written.
std::optional<LoadedSketches> readSketchList(const QStringList& entries, int workers, const std::stop_token& stop);

// The workers a load reads with: one per core but the main thread's.
int sketchListWorkers();

} // namespace sorv
