#pragma once

// The library of sketches, on disk and in memory: one folder per sketch under the store root
// ("<Documents>/Sorv/<UUID>/": "meta.json", "tape.f32", the WAV render) and the list of every
// sketch, newest first after a load. It owns the take saver and the publisher to the family
// registry (SuitePublisher); imports (audio_import.h) and the capture inbox add sketches through
// saveNew on its file pool.
//
// The app's store loads in the background (Loading::inBackground): the sketches are read and
// repaired on workers (sketch_list_reader.h) and the list arrives in one go, `loaded()`. Until
// then the list holds only the sketches made meanwhile (which the loaded list keeps), and what
// needs the whole list waits for it (whenLoaded; the family registry's reconcile waits by itself).
//
// Threads: all operations run on the main thread, but folder() and the paths made from it, which
// any thread may read. File work that leaves the main thread (the background load, publishing,
// take saves, imports, overview peaks read from WAV renders) comes back to it queued; the
// destructor stops the load and waits for the rest.

#include "platform/files/file_error.h"
#include "store/model/sorv_recording.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <functional>
#include <thread>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace sorv {

class PellimarShared;
class SuitePublisher;
class TakeSaver;
struct LoadedSketches;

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
        // The free space on the family folder's disk (unset: the disk's own; tests fill it).
        std::function<std::optional<std::int64_t>(const QString& folder)> familyFreeBytes;
    };

    // How the constructor loads the list: before it returns, or on workers while the app goes on.
    enum class Loading { now, inBackground };

    // The app's store: root Folders::storeRoot(), the shared family registry.
    explicit SorvStore(Services services = {}, Loading loading = Loading::now, QObject* parent = nullptr);
    // A store on an explicit root and registry (tests, benchmarks). `suite` must outlive it.
    SorvStore(QString root, PellimarShared* suite, Services services = {}, Loading loading = Loading::now,
              QObject* parent = nullptr);
    ~SorvStore() override;

    // What it reaches beyond itself, as the composition root wired it.
    const Services& services() const { return services_; }
    const std::vector<SorvRecording>& recordings() const { return recordings_; }
    // Replaces the list; observers hear of it only when it differs.
    void setRecordings(std::vector<SorvRecording> list);
    const SorvRecording* find(const QUuid& id) const;

    TakeSaver& takeSaver() { return *takeSaver_; }
    // Publishes each saved sketch; the library screen reconciles the registry through it.
    SuitePublisher& publisher() { return *publisher_; }
    PellimarShared* suite() const { return suite_; }

    QString storeRoot() const { return root_; }
    QString folder(const QUuid& id) const;
    QString tapePath(const QUuid& id) const;
    QString wavPath(const SorvRecording& recording) const;
    bool hasTapeFile(const QUuid& id) const;

    // Rebuilds the list from disk and returns once it is in (a load still under way in the
    // background is given up). A sketch whose overview waveform has to be read from its WAV render
    // is listed without one; the peaks are read on the file pool and join the list (and its
    // "meta.json") when they come back, unless a later load started meanwhile or the sketch got an
    // overview some other way.
    void load();
    // Whether the list has been loaded from disk (a background load is still reading while not).
    bool isLoaded() const { return loaded_; }
    // Runs `action` on the main thread once the list is loaded: now when it is, else as the loaded
    // list arrives, unless `context` is gone by then.
    void whenLoaded(QObject* context, std::function<void()> action);
    // Whether new files can be made in the store root, as the last load found it, or in the root
    // and a sketch's folder, as the last recheckWritable found them: a read-only file system, a
    // folder the user may not write or one under a file keeps every take from being saved, so
    // nothing is recorded then. The error names the folder and the system's reason.
    const FileStatus& writable() const { return writable_; }
    // Checks again, in the store root and then in sketch `id`'s folder, once a save there failed
    // (a disk remounted read-only, a permission taken away while the app runs) or while a take is
    // refused for it (the folder may be writable again). Emits writableChanged when the answer moves.
    const FileStatus& recheckWritable(const QUuid& id);
    // Writes "meta.json", upserts the sketch into the list and publishes it. The error of the
    // write is returned; the list and the publish happen either way. Every "meta.json" the store
    // writes gives at most the length its "tape.f32" holds on disk (none without one, while a take
    // waits for it): a take whose tape is not yet written, or failed to be, is claimed only once
    // its tape is there. The list keeps the length given.
    FileStatus save(SorvRecording recording);
    // Like save, but for a sketch that exists nowhere yet (an import): when "meta.json" can't be
    // written the sketch is neither listed nor published, and the error is returned.
    FileStatus saveNew(SorvRecording recording);
    // Writes "meta.json" alone, leaving the list and the family registry as they are: the take
    // saver's description of a take whose tape is still to be written.
    FileStatus writeDescription(SorvRecording recording) const;
    void deleteRecording(const SorvRecording& recording);
    void clearTape(const SorvRecording& recording);

    // Overview waveforms of the last load still being read from WAV renders.
    int peakReadsInFlight() const { return peakReadsInFlight_; }

    // The pool imports and capture conversions run on.
    QThreadPool& filePool() { return filePool_; }

signals:
    void recordingsChanged();
    // The list has been loaded from disk (once, unless load() is asked again).
    void loaded();
    void writableChanged();

private:
    // Starts reading the list on workers; it arrives through takeLoaded.
    void loadInBackground();
    // Stops a background load still reading (what it wrote stays) and waits for its workers.
    void stopBackgroundLoad();
    // The loaded list becomes the store's, with the sketches made while it loaded.
    void takeLoaded(LoadedSketches loaded);
    void upsert(const SorvRecording& recording);
    void readMissingPeaks(const std::vector<std::pair<QUuid, QString>>& renders);
    void applyReadPeaks(const QUuid& id, quint64 generation, std::vector<float> peaks);
    FileStatus writeMeta(const SorvRecording& recording) const;
    // The recording with no more length than its tape file holds.
    SorvRecording heldByTape(SorvRecording recording) const;
    void setWritable(FileStatus status);

    QString root_;
    FileStatus writable_;
    // The folder each listed sketch was read from (its identity on disk): written by load(),
    // read from any thread through folder(). Sketches made since load live at root/<id>.
    mutable std::mutex foldersLock_;
    QHash<QUuid, QString> folders_;
    PellimarShared* suite_;
    Services services_;
    std::vector<SorvRecording> recordings_;
    std::unique_ptr<SuitePublisher> publisher_;
    std::unique_ptr<TakeSaver> takeSaver_;
    QThreadPool filePool_;
    int peakReadsInFlight_ = 0;
    quint64 loadGeneration_ = 0;
    bool loaded_ = false;
    // Whether the kept screen videos have been matched with a loaded list yet.
    bool restoredKeptVideos_ = false;
    // The background load's reader; a stop request ends it at its next sketch.
    std::jthread loader_;
};

} // namespace sorv
