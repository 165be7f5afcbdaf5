#pragma once

// Imports of outside audio as new sketches of a store: any audio file, and the family registry's
// entries (an exact copy under the entry's identity when the file can come in unchanged, else a
// converted copy under an identity derived from the entry). At most the first five minutes come
// in.
//
// Threads: call on the main thread. The decoding and the writing run on the store's file pool;
// `progress` and `done` run on the main thread, and the sketch is saved to the store there.

#include "store/model/sorv_recording.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace sorv {

class SorvStore;
struct SuiteEntry;

// The result of importing outside audio as a new sketch.
struct AudioImport {
    SorvRecording recording;
    bool trimmed = false;
    QString keptLabel;
};
using ImportProgress = std::function<void(double fraction)>;
// Absent means nothing was added.
using ImportDone = std::function<void(std::optional<AudioImport>)>;

void importAudio(SorvStore& store, const QString& source, ImportProgress progress, ImportDone done);
// The same under a sketch name of the caller's (for a source path that doesn't carry it).
void importAudio(SorvStore& store, const QString& source, const QString& name, ImportProgress progress,
                 ImportDone done);
// An entry the store holds already (either copy) is handed back as it is.
void importSuiteEntry(SorvStore& store, const SuiteEntry& entry, ImportProgress progress, ImportDone done);
// A copy under an identity of its own, however many there are already.
void copySuiteEntry(SorvStore& store, const SuiteEntry& entry, ImportProgress progress, ImportDone done);
// The identity of an entry's converted copy.
QUuid suiteCopyID(const QUuid& entryID);
bool matchesSuiteEntry(const QUuid& sketchID, const QUuid& entryID, const QUuid& entryCopyID);

} // namespace sorv
