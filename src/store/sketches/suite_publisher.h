#pragma once

// Publishing a store's sketches to the family registry: a sketch's WAV render is staged into the
// family group's "audio" folder on a worker, then its entry is registered on the main thread. A
// sketch is published once per change of what its entry would say (or when our entry is missing
// from the registry), not once per save. A sketch is staged by one worker at a time: a publish
// that comes while its staging runs (a save, or the library appearing before the entry is
// registered) waits for it, and the latest state is then published, so a long render is not
// copied over itself by workers side by side.
//
// The copies give way to everything the user does: they run one at a time on one worker at the
// lowest processor and disk priority, wait while they are held back (the window not shown yet, the
// store's list still loading, a take recording, a take's save writing), pass over a copy that already holds the render, and
// stop, with a log line, when the disk's free space would fall under kFreeSpaceMargin; what was
// left is copied at a later launch. A long reconcile registers what it staged as it goes
// (kRegisterEvery, kRegisterEveryMs), so a quit loses little of it.
//
// Threads: main thread only. The staging runs on a worker of its own and comes back queued; the
// destructor gives up the copies still waiting and waits for the one under way, which it lifts
// out of the lowest priorities so that it stops at once (a render or a copy at its next piece).

#include "platform/threads/background_turn.h"
#include "store/model/sorv_recording.h"
#include "suite/suite_entry.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace sorv {

class PellimarShared;
class SorvStore;

class SuitePublisher : public QObject {
    Q_OBJECT

public:
    // The bytes still free on the disk of a folder (none: unknown); asked on the worker.
    using FreeBytes = std::function<std::optional<std::int64_t>(const QString& folder)>;
    // Room a copy leaves free on the disk it is written to, for the user's own takes.
    static constexpr std::int64_t kFreeSpaceMargin = std::int64_t{2} << 30;
    // A long reconcile registers what it staged once it has this many sketches and this long
    // has passed since it last did.
    static constexpr int kRegisterEvery = 32;
    static constexpr int kRegisterEveryMs = 10000;
    // Why the copies wait; any number at once. While the store's list is loading, a reconcile
    // waits whole (its look for sketches no longer listed too).
    enum Hold : BackgroundTurn::Reasons { windowNotShown = 1, recording = 2, saving = 4, listNotLoaded = 8 };

    // Publishes `store`'s sketches (their files, and its list for reconcile) to `suite`, when
    // there is one. Both must outlive it. `freeBytes` unset: the disk's own free space.
    SuitePublisher(const SorvStore& store, PellimarShared* suite, FreeBytes freeBytes = {},
                   QObject* parent = nullptr);
    ~SuitePublisher() override;

    // Holds the copies back for `hold`, or lets them go on when nothing else holds them. A
    // reconcile asked for while the window isn't shown yet, or the list not loaded, is made once
    // it is.
    void holdBack(Hold hold, bool held);

    void publish(const SorvRecording& recording);
    // Every listed sketch whose entry would change is staged on the worker and registered as it
    // goes (one registry write for a small library); our tag comes off the
    // entries of sketches no longer listed. A sketch being staged is published as it is once its
    // staging ends.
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
    struct Staging;
    struct Staged;
    Values capture(const SorvRecording& recording) const;
    // True when the sketch's family entry would change (or ours, with the id of each entry
    // `listed` tags as ours, is missing from the registry): it is then remembered as published.
    bool changes(const Values& values, const QSet<QUuid>& listed);
    QSet<QUuid> listedAsOurs() const;
    // Every listed sketch whose entry would change goes to the worker.
    void stageChanged(const QString& audioFolder);
    // On the worker: each sketch of `all` in turn, handed back as kRegisterEvery says.
    void stageAll(const std::vector<Values>& all, const QString& audioFolder);
    Staging stage(const Values& values, const QString& audioFolder) const;
    // Back on the main thread: what a worker staged is registered.
    void land(const Staged& batch);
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
    FreeBytes freeBytes_;
    BackgroundTurn turn_;
    BackgroundTurn::Reasons held_ = 0;
    bool reconcileOwed_ = false;
    QThreadPool pool_;
    int inFlight_ = 0;
    // What each sketch was last published with; a failed publish forgets it.
    QHash<QUuid, QByteArray> published_;
    // Sketches a worker is staging, and those of them asked for again since.
    QSet<QUuid> staging_;
    QSet<QUuid> again_;
};

} // namespace sorv
