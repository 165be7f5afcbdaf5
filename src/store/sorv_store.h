#pragma once

// The library of sketches, on disk and in memory: one folder per sketch under the store root
// ("<Documents>/Sorv/<UUID>/": "meta.json", "tape.f32", the WAV render) and the list of every
// sketch, newest first after a load. All operations run on the main thread; file work that
// leaves it (publishing to the family registry, take saves, imports, overview peaks read from
// WAV renders) comes back to it queued.

#include "platform/file_error.h"
#include "store/sorv_recording.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace sorv {

class PellimarShared;
struct SuiteEntry;
class TakeSaver;

class SorvStore : public QObject {
    Q_OBJECT

public:
    // What a sketch's deletion and the start-up must reach beyond the store: the social poster
    // and the screen-video capture. The app's composition root builds those objects and wires
    // them here; an unset hook is skipped.
    struct Services {
        std::function<void(const QUuid&)> forgetPost;
        std::function<void(const QUuid&)> forgetVideo;
        std::function<void(const QSet<QUuid>&)> restoreKeptVideos;
    };

    // The result of importing outside audio as a new sketch.
    struct AudioImport {
        SorvRecording recording;
        bool trimmed = false;
        QString keptLabel;
    };
    using ImportProgress = std::function<void(double fraction)>;
    using ImportDone = std::function<void(std::optional<AudioImport>)>;

    // The app's store: root Folders::storeRoot(), the shared family registry.
    explicit SorvStore(Services services = {}, QObject* parent = nullptr);
    // A store on an explicit root and registry (tests, benchmarks). `suite` must outlive it.
    SorvStore(QString root, PellimarShared* suite, Services services = {}, QObject* parent = nullptr);
    ~SorvStore() override;

    // What it reaches beyond itself, as the composition root wired it.
    const Services& services() const { return services_; }
    const std::vector<SorvRecording>& recordings() const { return recordings_; }
    // Replaces the list; observers hear of it only when it differs.
    void setRecordings(std::vector<SorvRecording> list);
    const SorvRecording* find(const QUuid& id) const;

    TakeSaver& takeSaver() { return *takeSaver_; }
    PellimarShared* suite() const { return suite_; }

    QString storeRoot() const { return root_; }
    QString folder(const QUuid& id) const;
    QString tapePath(const QUuid& id) const;
    QString wavPath(const SorvRecording& recording) const;
    bool hasTapeFile(const QUuid& id) const;

    // Rebuilds the list from disk (the constructor's load). A sketch whose overview waveform has
    // to be read from its WAV render is listed without one; the peaks are read on the file pool
    // and join the list (and its "meta.json") when they come back, unless a later load started
    // meanwhile or the sketch got an overview some other way.
    void load();
    // Whether new files can be made in the store root, as the last load found it: a read-only
    // file system, a root the user may not write or one under a file keeps every take from
    // being saved, so nothing is recorded then.
    const FileStatus& writable() const { return writable_; }
    // Writes "meta.json", upserts the sketch into the list and publishes it. The error of the
    // write is returned; the list and the publish happen either way.
    FileStatus save(SorvRecording recording);
    // Like save, but for a sketch that exists nowhere yet (an import): when "meta.json" can't be
    // written the sketch is neither listed nor published, and the error is returned.
    FileStatus saveNew(SorvRecording recording);
    // Writes "meta.json" alone, leaving the list and the family registry as they are: the take
    // saver's description of a take whose tape is still to be written.
    FileStatus writeDescription(SorvRecording recording) const;
    void deleteRecording(const SorvRecording& recording);
    void clearTape(const SorvRecording& recording);

    // Publishing to the family registry.
    void publishToSuite(const SorvRecording& recording);
    void reconcileSuite();
    // Publishes still working in the background (tests and benchmarks wait for 0).
    int publishesInFlight() const { return publishesInFlight_; }
    // Overview waveforms of the last load still being read from WAV renders.
    int peakReadsInFlight() const { return peakReadsInFlight_; }

    // Imports (asynchronous; `done` runs on the main thread; absent means nothing was added).
    void importAudio(const QString& source, ImportProgress progress, ImportDone done);
    // The same under a sketch name of the caller's (for a source path that doesn't carry it).
    void importAudio(const QString& source, const QString& name, ImportProgress progress, ImportDone done);
    void importSuiteEntry(const SuiteEntry& entry, ImportProgress progress, ImportDone done);
    void copySuiteEntry(const SuiteEntry& entry, ImportProgress progress, ImportDone done);
    static QUuid copyID(const QUuid& entryID);
    static bool matchesSuiteEntry(const QUuid& sketchID, const QUuid& entryID, const QUuid& entryCopyID);

    // The pool imports and capture conversions run on.
    QThreadPool& filePool() { return filePool_; }

signals:
    void recordingsChanged();
    void publishesSettled();

private:
    struct PublishValues;
    struct Registration;
    void upsert(const SorvRecording& recording);
    void readMissingPeaks(const std::vector<std::pair<QUuid, QString>>& renders);
    void applyReadPeaks(const QUuid& id, quint64 generation, std::vector<float> peaks);
    FileStatus writeMeta(const SorvRecording& recording) const;
    static std::optional<Registration> publishWork(const PublishValues& values, const QString& audioFolder);
    void registerSuiteEntries(const std::vector<Registration>& registrations);
    PublishValues capturePublish(const SorvRecording& recording) const;
    // True when the sketch's family entry would change (or ours is missing from the registry):
    // it is then remembered as published. A sketch is published once per change, not per save.
    bool publishChanges(const PublishValues& values);
    void publishSettledOne(int count = 1);
    void runImport(SorvRecording prepared, const QString& source, bool exactCopy, ImportProgress progress,
                   std::function<void(std::optional<AudioImport>)> done);

    QString root_;
    FileStatus writable_;
    // The folder each listed sketch was read from (its identity on disk): written by load(),
    // read from any thread through folder(). Sketches made since load live at root/<id>.
    mutable std::mutex foldersLock_;
    QHash<QUuid, QString> folders_;
    PellimarShared* suite_;
    Services services_;
    std::vector<SorvRecording> recordings_;
    std::unique_ptr<TakeSaver> takeSaver_;
    QThreadPool publishPool_;
    QThreadPool filePool_;
    int publishesInFlight_ = 0;
    // What each sketch was last published with (main thread); a failed publish forgets it.
    QHash<QUuid, QByteArray> published_;
    int peakReadsInFlight_ = 0;
    quint64 loadGeneration_ = 0;
};

} // namespace sorv
