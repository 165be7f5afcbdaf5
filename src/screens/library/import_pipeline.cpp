/*
 * Runs a batch of sources as a chain: startImport claims the pipeline by setting the job, runItem
 * starts one source, and that source's answer calls runItem for the next index until finish closes
 * the batch. The current job is the shared state: its presence means running, and its id ties
 * progress reports to their item. Results and failures gather in a Batch kept alive by the
 * callbacks. The functions at the end build sources for files, captures and family entries, which
 * differ in how they read the audio and what they report.
 */
#include "screens/library/import_pipeline.h"

#include "platform/base/clock_text.h"
#include "platform/base/event_log.h"
#include "platform/files/json_coding.h"
#include "platform/threads/thread_handoff.h"
#include "screens/library/audio_folder_model.h"
#include "screens/library/library_notices.h"
#include "store/sketches/audio_import.h"
#include "store/sketches/capture_inbox.h"
#include "suite/suite_entry.h"

#include <QFileInfo>
#include <QPointer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace sorv {

namespace {

// Works on the UTF-8 bytes, which is sound because a quote or backslash byte never occurs inside a
// multi-byte character. A name like a"b comes out as "a\"b".
std::string quoted(const QString& name)
{
    std::string out = "\"";
    for (const char c : name.toStdString()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

} // namespace

QString importJobLabel(const ImportJob& job)
{
    if (job.count < 2)
        return QStringLiteral("IMPORTING · ") + job.name;
    // The name is appended after the numbers are filled in, so a file name that contains %1 is
    // shown as it is and not taken for a placeholder.
    return QStringLiteral("IMPORTING %1 / %2 · ").arg(job.index).arg(job.count) + job.name;
}

std::string importFailDetail(const std::vector<QString>& failures, int count)
{
    std::string detail = std::to_string(failures.size()) + "/" + std::to_string(count) + " [";
    for (std::size_t i = 0; i < failures.size(); ++i) {
        if (i > 0)
            detail += ", ";
        detail += quoted(failures[i]);
    }
    return detail + "]";
}

QString importErrorText(const std::vector<QString>& failures, int ok, int count)
{
    if (failures.empty())
        return {};
    if (count == 1)
        return QStringLiteral("Couldn't import ") + failures.front() + QLatin1Char('.');
    // With 2 failures in a batch of 5, the first being a.wav, this gives "a.wav (+1 more) couldn't
    // be read — 3 of 5 imported."
    const auto k = static_cast<int>(failures.size());
    const QString more = k == 1 ? QString() : QStringLiteral(" (+%1 more)").arg(k - 1);
    return failures.front() + more + QStringLiteral(" couldn't be read — %1 of %2 imported.").arg(ok).arg(count);
}

// The state of one run, shared by the callbacks of its items. The sources stay unchanged while it
// runs, since runItem and the callbacks refer to them by index; results keep the order of the
// sources, with failed items left out.
struct ImportPipeline::Batch {
    std::vector<ImportSource> sources;
    bool openSingle = false;
    std::vector<AudioImport> results;
    std::vector<QString> failures;
};

ImportPipeline::ImportPipeline(Services services, QObject* parent) : QObject(parent), services_(std::move(services))
{}

ImportPipeline::~ImportPipeline() = default;

QVariant ImportPipeline::fractionValue() const
{
    return job_ && job_->fraction ? QVariant(*job_->fraction) : QVariant();
}

void ImportPipeline::setJob(std::optional<ImportJob> job)
{
    if (job_ == job)
        return;
    job_ = std::move(job);
    emit jobChanged();
}

namespace {

// The fresh id makes every job differ from the one before, so setJob announces it even when the
// same file comes twice in a batch. The index is shown from 1: item 0 of 3 reads 1 / 3.
ImportJob makeJob(const ImportSource& source, std::size_t i, std::size_t n)
{
    ImportJob job;
    job.id = QUuid::createUuid();
    job.key = source.key;
    job.name = source.name;
    job.index = static_cast<int>(i) + 1;
    job.count = static_cast<int>(n);
    if (!source.capture)
        job.fraction = 0.0;
    return job;
}

} // namespace

void ImportPipeline::startImport(std::vector<ImportSource> sources, bool openSingle)
{
    if (job_ || sources.empty())
        return;
    if (services_.setError)
        services_.setError(QString());
    if (services_.stopPreview)
        services_.stopPreview();
    // Set before any source runs, so that a second startImport is turned away from here on.
    setJob(makeJob(sources.front(), 0, sources.size()));
    auto batch = std::make_shared<Batch>();
    batch->sources = std::move(sources);
    batch->openSingle = openSingle;
    runItem(std::move(batch), 0);
}

// Starts item `i`, or ends the batch when `i` is past the last source. The next item starts from
// inside the answer of this one, which is what keeps them strictly in turn; a source that answers
// before its run returns simply nests the calls. A failure is noted by name and doesn't stop the
// rest.
void ImportPipeline::runItem(std::shared_ptr<Batch> batch, std::size_t i)
{
    if (i == batch->sources.size()) {
        finish(batch);
        return;
    }
    const ImportSource& source = batch->sources[i];
    const ImportJob job = makeJob(source, i, batch->sources.size());
    setJob(job);
    // Sources may answer after the pipeline is gone; both callbacks then do nothing and the batch
    // goes no further.
    QPointer<ImportPipeline> self(this);
    const QUuid jobID = job.id;
    auto progress = [self, jobID](double value) {
        if (self)
            self->importProgress(jobID, value);
    };
    // A source that answers twice moves the batch on only once.
    auto answered = std::make_shared<bool>(false);
    auto done = [self, batch, i, answered](std::optional<AudioImport> result) {
        if (*answered || !self)
            return;
        *answered = true;
        if (result)
            batch->results.push_back(std::move(*result));
        else
            batch->failures.push_back(batch->sources[i].name);
        self->runItem(batch, i + 1);
    };
    if (source.run)
        source.run(progress, done);
    else
        done(std::nullopt);
}

void ImportPipeline::importProgress(const QUuid& jobID, double value)
{
    if (!job_ || job_->id != jobID)
        return;
    ImportJob next = *job_;
    // A report below the current value is lifted to it: after 0.4, a late 0.3 leaves the job equal
    // to what it was, and setJob stays silent.
    next.fraction = std::max(next.fraction.value_or(0.0), value);
    setJob(std::move(next));
}

void ImportPipeline::finish(const std::shared_ptr<Batch>& batch)
{
    // Idle again before any service is called or the end is announced, so a listener of finished
    // can start the next batch at once.
    setJob(std::nullopt);
    const auto n = static_cast<int>(batch->sources.size());
    const auto ok = static_cast<int>(batch->results.size());
    const bool hadCapture =
        std::any_of(batch->sources.begin(), batch->sources.end(), [](const ImportSource& s) { return s.capture; });
    // Done whether or not the captures came in, so the list matches the inbox after failures too.
    if (hadCapture && services_.rescanCaptures)
        services_.rescanCaptures();
    if (!batch->failures.empty()) {
        perfLog("import.fail", importFailDetail(batch->failures, n));
        if (services_.setError) {
            QString error = importErrorText(batch->failures, ok, n);
            if (const QString why = services_.unreadableFormats ? services_.unreadableFormats() : QString();
                !why.isEmpty())
                error += QLatin1Char(' ') + why;
            services_.setError(error);
        }
    }
    if (batch->results.empty()) {
        emit finished();
        return;
    }
    const auto firstTrimmed =
        std::find_if(batch->results.begin(), batch->results.end(), [](const AudioImport& r) { return r.trimmed; });
    const bool trimmed = firstTrimmed != batch->results.end();
    perfLog("import.done", std::to_string(ok) + "/" + std::to_string(n) + " trimmed=" + (trimmed ? "true" : "false"));
    const SorvRecording& last = batch->results.back().recording;
    // What counts is the number of sketches made, not of sources: a batch of three with two
    // failures can still open its one sketch. A trimmed import gets the notice instead, because
    // the notice tells how much was kept.
    if (batch->openSingle && ok == 1 && !trimmed && !(services_.busy && services_.busy())) {
        if (services_.open)
            services_.open(last);
    } else if (services_.holdNotice) {
        // For several sketches the notice carries the id of the last one and a label such as "3
        // LOOPS". If any was trimmed, the kept length shown is that of the first trimmed one.
        LibraryNotice notice;
        notice.id = last.id;
        notice.label = ok == 1 ? last.displayName() : QStringLiteral("%1 LOOPS").arg(ok);
        notice.kicker =
            trimmed ? QStringLiteral("IMPORTED · FIRST ") + firstTrimmed->keptLabel : QStringLiteral("IMPORTED");
        services_.holdNotice(notice);
    }
    emit finished();
}

ImportSource fileImportSource(SorvStore& store, const QString& path)
{
    ImportSource source;
    source.key = path;
    source.name = QFileInfo(path).fileName();
    source.run = [&store, path](ImportProgress progress, ImportDone done) {
        importAudio(store, path, std::move(progress), std::move(done));
    };
    return source;
}

ImportSource pickedFileSource(SorvStore& store, const QUrl& file)
{
    const QByteArray bytes = localPathBytes(file);
    const QString path = shownPath(bytes);
    // A round trip shows whether the text still names the file: a lone byte 0xE9 decodes to
    // U+FFFD, which encodes back as EF BF BD, so the two differ and the bytes are needed.
    if (path.toUtf8() == bytes)
        return fileImportSource(store, path);
    // No text path reaches this file: it is opened by its bytes, and the import reads it through
    // the open descriptor, which stays open until the import has ended.
    ImportSource source;
    source.key = path;
    source.name = QFileInfo(path).fileName();
    // The file is opened when its turn comes, not when it is picked, so waiting items hold no
    // descriptors.
    source.run = [&store, bytes, stem = QFileInfo(path).completeBaseName()](ImportProgress progress, ImportDone done) {
        // Never waits on a FIFO: the import then refuses what is not a regular file.
        const int fd = ::open(bytes.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            // Queued so that the failure arrives from the event loop, not from inside run.
            callQueued(&store, [done] { done(std::nullopt); });
            return;
        }
        // The descriptor's path says nothing of the file's name, so the stem is passed along with
        // it.
        importAudio(store, QStringLiteral("/proc/self/fd/%1").arg(fd), stem, std::move(progress),
                    [fd, done](std::optional<AudioImport> result) {
                        ::close(fd);
                        // Comes after the close, because this call may start the next item
                        // straight away.
                        done(std::move(result));
                    });
    };
    return source;
}

ImportSource captureImportSource(SorvStore& store, const CaptureInbox::Pending& capture)
{
    ImportSource source;
    source.key = capture.url;
    source.name = QFileInfo(capture.url).completeBaseName();
    source.capture = true;
    source.run = [&store, capture, name = source.name](ImportProgress, ImportDone done) {
        CaptureInbox::importCapture(capture.url, store,
                                    [capture, name, done](std::optional<SorvRecording> recording,
                                                          std::optional<CaptureInbox::ImportFailure> failure) {
                                        if (!recording) {
                                            perfLog("capture.import.fail",
                                                    "name=" + name.toStdString() + " " +
                                                        (failure ? failure->describe() : std::string("unknown")));
                                            done(std::nullopt);
                                            return;
                                        }
                                        // A duration that gives no plausible number of seconds is
                                        // logged as "--".
                                        const auto seconds = plausibleWholeSeconds(capture.duration);
                                        perfLog("capture.import",
                                                "name=" + name.toStdString() + " dur=" +
                                                    (seconds ? std::to_string(*seconds) : std::string("--")) + "s");
                                        done(AudioImport{*recording, false, recording->durationText()});
                                    });
    };
    return source;
}

ImportSource familyEntrySource(SorvStore& store, const SuiteEntry& entry)
{
    ImportSource source;
    source.key = uuidText(entry.id);
    source.name = entry.title;
    // The entry is captured by value, so it stays as it was when handed over even if the registry
    // is reloaded before its turn.
    source.run = [&store, entry](ImportProgress progress, ImportDone done) {
        importSuiteEntry(store, entry, std::move(progress), std::move(done));
    };
    return source;
}

ImportSource familyCopySource(SorvStore& store, const SuiteEntry& entry)
{
    ImportSource source;
    // The same key as in familyEntrySource, so jobKey points at the same entry whichever way it is
    // imported.
    source.key = uuidText(entry.id);
    source.name = entry.title + QStringLiteral(" (copy)");
    source.run = [&store, entry](ImportProgress progress, ImportDone done) {
        copySuiteEntry(store, entry, std::move(progress), std::move(done));
    };
    return source;
}

} // namespace sorv
