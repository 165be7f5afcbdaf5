#pragma once

// Publishing a store's sketches to the family registry: a sketch's WAV render is staged into the
// family group's "audio" folder on a worker, then its entry is registered on the main thread. A
// sketch is published once per change of what its entry would say (or when our entry is missing
// from the registry), not once per save. A sketch is staged by one worker at a time: a publish
// that comes while its staging runs (a save, or the library appearing before the entry is
// registered) waits for it, and the latest state is then published, so a long render is not
// copied over itself by workers side by side.
//
// Threads: main thread only. The staging runs on a pool of its own and comes back queued; the
// destructor waits for it.

#include "store/sorv_recording.h"
#include "suite/suite_entry.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QUuid>

#include <optional>
#include <vector>

namespace sorv {

class PellimarShared;
class SorvStore;

class SuitePublisher : public QObject {
    Q_OBJECT

public:
    // Publishes `store`'s sketches (their files, and its list for reconcile) to `suite`, when
    // there is one. Both must outlive it.
    SuitePublisher(const SorvStore& store, PellimarShared* suite, QObject* parent = nullptr);
    ~SuitePublisher() override;

    void publish(const SorvRecording& recording);
    // Every listed sketch whose entry would change is staged on one worker and registered with a
    // single registry write; our tag comes off the entries of sketches no longer listed. A sketch
    // being staged is published as it is once its staging ends.
    void reconcile();
    // The sketch is gone: a sketch made again under its id is published afresh.
    void forget(const QUuid& id)
    {
        published_.remove(id);
        again_.remove(id);
    }
    // Publishes still working in the background (tests and benchmarks wait for 0).
    int inFlight() const { return inFlight_; }

signals:
    void settled();

private:
    struct Values;
    struct Registration;
    Values capture(const SorvRecording& recording) const;
    // True when the sketch's family entry would change (or ours is missing from the registry):
    // it is then remembered as published.
    bool changes(const Values& values);
    static std::optional<Registration> stage(const Values& values, const QString& audioFolder);
    void registerEntries(const std::vector<Registration>& registrations);
    bool stillHasAudio(const QUuid& id) const; // the sketch is still in the store, with its tape or WAV
    // A registration refused because its sketch went meanwhile: the copy its staging made leaves
    // the family's audio folder, unless one of `entries` names it or it has changed since.
    void dropUnlistedCopy(const Registration& registration, const std::vector<SuiteEntry>& entries) const;
    // The stagings of `ids` ended: those asked for again meanwhile are published as they are now.
    void staged(const std::vector<QUuid>& ids);
    void settle(int count = 1);

    const SorvStore& store_;
    PellimarShared* suite_;
    QThreadPool pool_;
    int inFlight_ = 0;
    // What each sketch was last published with; a failed publish forgets it.
    QHash<QUuid, QByteArray> published_;
    // Sketches a worker is staging, and those of them asked for again since.
    QSet<QUuid> staging_;
    QSet<QUuid> again_;
};

} // namespace sorv
