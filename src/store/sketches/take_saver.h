#pragma once

// Background saving of takes. The recording screen hands over the sketch's tape and a snapshot
// of its description and goes on at once; the saver writes "tape.f32" and the WAV render on a
// worker, one save after another in request order, reports the progress of the one writing,
// then stores the description through the store. A failed save stays in memory for a retry and
// leaves "lost-take.json" in the sketch folder, so the next launch still tells the user.
//
// A take is marked lost from its start: before its first sample "lost-take.json" says so
// (`markTake`), and its save, or its undoing, takes the mark away. A kill at any moment in
// between leaves the mark for the next launch, which reports the take lost unless its tape was
// written after the mark.
//
// Every member runs on the main thread; only the file writing runs on the saver's workers, and
// its results come back queued, tagged with the save's generation. The files a save replaced are
// let go on the worker too, after the save has been reported. A mark is a small file written on
// the main thread, as the description of a take about to be saved is.
//
// Views observe the properties: `saving` ({id, label} of the save writing now or next, undefined
// when none) and its `progress` (0 to 1), the failed saves kept for a retry (`unsaved`: a list of
// {id, label, reason}) and the lost takes (`lost`: a list of {id, label, reason}). Each notifies
// only when its value moves.

#include "platform/files/file_error.h"
#include "platform/files/held_file.h"
#include "platform/files/json_coding.h"
#include "store/model/sorv_recording.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUuid>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sorv {

class SorvStore;
class SorvTape;

class TakeSaver : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant saving READ savingValue NOTIFY savingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QVariantList unsaved READ unsavedValues NOTIFY unsavedChanged)
    Q_PROPERTY(QVariantList lost READ lostValues NOTIFY lostChanged)

public:
    // An optional step the save waits for before it writes; it calls `ready` on the main thread.
    using BeforeWrite = std::function<void(std::function<void()> ready)>;

    struct Flight {
        QUuid id;
        QString label;
        std::shared_ptr<SorvTape> tape;
        QString tapePath;
        QString wavPath;
        double fraction = 0.0;
        bool dropped = false;
    };
    struct Unsaved {
        std::shared_ptr<SorvTape> tape;
        SorvRecording snapshot;
        QString label;
        QString reason;
        friend bool operator==(const Unsaved&, const Unsaved&) = default;
    };
    struct Lost {
        QUuid id;
        QString label;
        QString reason;
        Date at;
        friend bool operator==(const Lost&, const Lost&) = default;

        // The loss record file: {"id","label","reason","at"}, compact.
        FileResult<std::string> encode() const;
        static FileResult<Lost> decode(std::string_view text);
    };
    struct Saving {
        QUuid id;
        QString label;
        double fraction = 0.0;
        friend bool operator==(const Saving&, const Saving&) = default;
    };

    // The loss record's file name in a sketch folder, and its path in `folder`.
    static constexpr const char* kLostTakeFileName = "lost-take.json";
    static QString lostTakePath(const QString& folder);

    // The saver of `store`'s takes; the store outlives it (it owns it).
    explicit TakeSaver(SorvStore& store, QObject* parent = nullptr);
    ~TakeSaver() override;

    void save(std::shared_ptr<SorvTape> tape, const SorvRecording& snapshot, BeforeWrite beforeWrite = {});
    bool retry(const QUuid& id);
    void cancel(const QUuid& id);

    std::optional<Saving> saving() const;
    // The observed forms of saving(), its fraction, unsaved() and lost().
    QVariant savingValue() const;
    double progress() const { return shown_ ? shown_->fraction : 0.0; }
    QVariantList unsavedValues() const;
    QVariantList lostValues() const;
    // The newest save of the sketch that is not dropped, with its generation.
    std::optional<std::pair<std::int64_t, Flight>> flight(const QUuid& id) const;
    std::shared_ptr<SorvTape> unsavedTape(const QUuid& id) const;
    // Marks a take of the sketch starting now as lost until it is saved; `label` names the take
    // as the loss will. Returns once the mark is on disk (or could not be made: logged). A loss
    // already on record in the folder stands as the mark and is left as it is.
    void markTake(const QUuid& id, const QString& label);
    // The marked take recorded nothing after all: the mark goes (a loss that stood as it stays).
    void unmarkTake(const QUuid& id);
    void recordLost(const Lost& lost, const QString& folder, bool write);
    void dismissLost(const QUuid& id, const QString& folder);
    static QString failureReason(const FileError& error);

    // Calls `done` on the main thread once every save of the sketch requested so far has
    // finished (at once when none is in flight).
    void whenSaved(const QUuid& id, std::function<void()> done);
    // Runs the event loop until no save is in flight or `timeoutMs` passes; true when all
    // finished. For quitting: the app waits for the takes it still holds.
    bool waitForSaves(int timeoutMs);

    const std::map<std::int64_t, Flight>& flights() const { return flights_; }
    const QHash<QUuid, Unsaved>& unsaved() const { return unsaved_; }
    const QHash<QUuid, Lost>& lost() const { return lost_; }
    std::int64_t generation() const { return generation_; }

    // The take saver's own merge rules (pure).
    static SorvRecording mergeSnapshot(const std::optional<SorvRecording>& stored, const SorvRecording& snapshot);
    static SorvRecording applySaved(const std::optional<SorvRecording>& stored, const SorvRecording& snapshot);

signals:
    void flightsChanged();
    void savingChanged();
    void progressChanged();
    void unsavedChanged();
    void lostChanged();
    // A save's finish step has run.
    void saveFinished(qint64 generation, const QUuid& id);

private:
    // The files a save replaces, held from before its renames until it has been reported, so
    // their space is given back after the report (platform/files/held_file.h).
    struct Replaced {
        HeldFile tape;
        HeldFile render;
    };
    struct Request {
        std::int64_t generation = 0;
        SorvRecording snapshot;
        double total = 1.0;
        bool ready = true; // the beforeWrite step has run
        std::shared_ptr<Replaced> replaced; // set by the writer
    };
    enum class Outcome { written, failed, skipped };

    void startNext();
    void proceed(Request request);
    void finish(const Request& request, Outcome outcome, const std::optional<FileError>& error);
    void setFraction(std::int64_t generation, double fraction);
    // Emits flightsChanged, then savingChanged and progressChanged when they moved.
    void flightsDidChange();
    void keepUnsaved(const QUuid& id, Unsaved entry);
    void forgetUnsaved(const QUuid& id);
    void forgetLost(const QUuid& id);
    void settleWaiters(std::int64_t finished);

    SorvStore& store_;
    std::map<std::int64_t, Flight> flights_;
    std::optional<Saving> shown_; // saving() as last announced
    QHash<QUuid, Unsaved> unsaved_;
    QHash<QUuid, Lost> lost_;
    std::int64_t generation_ = 0;
    std::vector<Request> queue_;
    bool busy_ = false;
    QThreadPool writer_;
    std::vector<std::pair<std::int64_t, std::function<void()>>> waiters_;
    // The sketches whose take this saver marked and that no save has settled yet.
    QSet<QUuid> marked_;
};

} // namespace sorv
