#pragma once

// The one way outside audio comes into the library: picked files, linked-folder files, captures
// and family entries are each handed over as a batch of `ImportSource`s. Items run strictly one
// after another; the running item is the `ImportJob` the status strip shows, its progress only
// rises, and reports that arrive for an item that has already ended change nothing. At the end
// the one sketch made is opened (when asked and nothing covers the list), or a notice says what
// came in, and the items that couldn't be read are named on the error line. A batch asked for
// while one runs, or an empty one, is dropped without a word.
//
// The pipeline reaches the rest of the library only through `Services`. Main thread only: a
// source's `run` may leave it for its file work but reports and finishes on it.

#include "store/sketches/audio_import.h"
#include "store/sketches/sorv_store.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorv {

struct LibraryNotice;
struct SuiteEntry;

namespace CaptureInbox {
struct Pending;
}

struct ImportSource {
    // Run with the item's progress function; calls `done` exactly once, on the main thread, with
    // the new sketch or nothing when the item failed.
    using Run = std::function<void(ImportProgress progress, ImportDone done)>;

    QString key; // the file's path for files and captures: rows compare it with their own
    QString name; // what the strip shows and the failure texts name
    bool capture = false;
    Run run;
};

struct ImportJob {
    QUuid id; // fresh for every item
    QString key;
    QString name;
    int index = 1; // from 1
    int count = 1;
    std::optional<double> fraction; // none for a capture: the bar shows its working state
    friend bool operator==(const ImportJob&, const ImportJob&) = default;
};

// "IMPORTING · name" for a batch of one, "IMPORTING 2 / 3 · name" otherwise.
QString importJobLabel(const ImportJob& job);

// The end-of-batch texts, exposed for their tests.
// `k/n ["a", "b"]`: the failed names quoted, quotes and backslashes escaped.
std::string importFailDetail(const std::vector<QString>& failures, int count);
// "Couldn't import X." for a batch of one, else "first (+k−1 more) couldn't be read — ok of n
// imported.".
QString importErrorText(const std::vector<QString>& failures, int ok, int count);

class ImportPipeline : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY jobChanged)
    // The running item's key (a file's path), empty while idle.
    Q_PROPERTY(QString jobKey READ jobKey NOTIFY jobChanged)
    Q_PROPERTY(QString jobLabel READ jobLabel NOTIFY jobChanged)
    // The item's progress from 0 to 1; undefined while idle or for a capture (working state).
    Q_PROPERTY(QVariant fraction READ fractionValue NOTIFY jobChanged)

public:
    struct Services {
        std::function<void()> stopPreview;
        // Anything covers the list (a sketch open, a sheet or picker up).
        std::function<bool()> busy;
        // Opens the sketch on the recording screen.
        std::function<void(const SorvRecording&)> open;
        // Holds the notice and shows it once nothing covers the list.
        std::function<void(const LibraryNotice&)> holdNotice;
        // The status strip's error line; an empty text clears it.
        std::function<void(const QString&)> setError;
        // Reads the capture inbox again (after a batch that held a capture).
        std::function<void()> rescanCaptures;
        // Which formats can't be read now and why, as a sentence; empty when all can. A batch
        // with failures adds it to the error line.
        std::function<QString()> unreadableFormats;
    };

    explicit ImportPipeline(Services services, QObject* parent = nullptr);
    ~ImportPipeline() override;

    // Runs the batch unless one runs already or it is empty. `openSingle`: a batch that yields
    // exactly one untrimmed sketch opens it when nothing covers the list.
    void startImport(std::vector<ImportSource> sources, bool openSingle);
    // The progress function bound to each item: raises the fraction of the job `jobID` if it is
    // still the running one.
    void importProgress(const QUuid& jobID, double value);

    const std::optional<ImportJob>& job() const { return job_; }
    bool running() const { return job_.has_value(); }
    QString jobKey() const { return job_ ? job_->key : QString(); }
    QString jobLabel() const { return job_ ? importJobLabel(*job_) : QString(); }
    QVariant fractionValue() const;

signals:
    void jobChanged();
    // A batch ended (after its texts, notice or opening).
    void finished();

private:
    struct Batch;
    void runItem(std::shared_ptr<Batch> batch, std::size_t i);
    void finish(const std::shared_ptr<Batch>& batch);
    void setJob(std::optional<ImportJob> job);

    Services services_;
    std::optional<ImportJob> job_;
};

// The sources each caller hands over.
// A file picked in the file importer or listed in a linked folder: key = its path, name = its
// file name with extension.
ImportSource fileImportSource(SorvStore& store, const QString& path);
// A file picked in the file importer, by its URL (see localPathBytes): a path of text is
// fileImportSource; a name that isn't UTF-8 is opened by its real bytes when the item runs and
// read through that descriptor, under its name as shown (U+FFFD for what doesn't decode).
ImportSource pickedFileSource(SorvStore& store, const QUrl& file);
// A waiting capture: key = its path, name = its file name without extension (case kept); logs
// "capture.import" / "capture.import.fail". Never reports progress.
ImportSource captureImportSource(SorvStore& store, const CaptureInbox::Pending& capture);
// A family entry: its sketch if one exists, else the store's import of it (name = its title).
ImportSource familyEntrySource(SorvStore& store, const SuiteEntry& entry);
// A family entry always copied as a new sketch.
ImportSource familyCopySource(SorvStore& store, const SuiteEntry& entry);

} // namespace sorv
