#include "store/sketches/sorv_store.h"

#include "platform/files/atomic_file.h"
#include "platform/base/event_log.h"
#include "platform/base/folders.h"
#include "platform/base/freed_memory.h"
#include "platform/threads/thread_handoff.h"
#include "store/sketches/sketch_files.h"
#include "store/sketches/sketch_folder_names.h"
#include "store/sketches/sketch_list_reader.h"
#include "store/model/sorv_tape.h"
#include "store/sketches/suite_publisher.h"
#include "store/sketches/take_saver.h"
#include "store/sketches/tape_layout.h"
#include "store/audio_files/waveform_peaks.h"
#include "suite/pellimar_shared.h"
#include "suite/shared_files.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace sorv {

SorvStore::SorvStore(Services services, Loading loading, QObject* parent)
    : SorvStore(Folders::storeRoot(), &PellimarShared::shared(), std::move(services), loading, parent)
{}

SorvStore::SorvStore(QString root, PellimarShared* suite, Services services, Loading loading, QObject* parent)
    : QObject(parent), root_(std::move(root)), suite_(suite), services_(std::move(services)),
      publisher_(std::make_unique<SuitePublisher>(*this, suite_, services_.familyFreeBytes)),
      takeSaver_(std::make_unique<TakeSaver>(*this))
{
    // The family's copies wait while a take is being saved.
    connect(takeSaver_.get(), &TakeSaver::flightsChanged, this,
            [this] { publisher_->holdBack(SuitePublisher::saving, !takeSaver_->flights().empty()); });
    if (loading == Loading::now)
        load();
    else
        loadInBackground();
}

SorvStore::~SorvStore()
{
    // Workers finish before the store goes; their queued results then find no receiver. A load
    // still reading stops at its next sketch. The publisher waits for its own.
    stopBackgroundLoad();
    filePool_.waitForDone();
}

void SorvStore::setRecordings(std::vector<SorvRecording> list)
{
    if (list == recordings_)
        return;
    recordings_ = std::move(list);
    emit recordingsChanged();
}

const SorvRecording* SorvStore::find(const QUuid& id) const
{
    auto it = std::find_if(recordings_.begin(), recordings_.end(), [&](const SorvRecording& r) { return r.id == id; });
    return it == recordings_.end() ? nullptr : &*it;
}

QString SorvStore::folder(const QUuid& id) const
{
    {
        std::lock_guard lock(foldersLock_);
        if (auto it = folders_.constFind(id); it != folders_.constEnd())
            return *it;
    }
    return root_ + QLatin1Char('/') + uuidText(id);
}

QString SorvStore::tapePath(const QUuid& id) const
{
    return sketchTapePath(folder(id));
}

QString SorvStore::wavPath(const SorvRecording& recording) const
{
    return sketchRenderPath(folder(recording.id), recording);
}

bool SorvStore::hasTapeFile(const QUuid& id) const
{
    const QFileInfo info(tapePath(id));
    return info.exists() && info.size() > 0;
}

namespace {

// Readies the root for a load: made when missing, folders whose names no path reaches renamed.
// What the load lists; empty when the root can't be made.
QStringList prepareRoot(const QString& root, FileStatus& writable)
{
    QDir().mkpath(root);
    writable = Folders::checkWritable(root);
    if (!QDir(root).exists())
        return {};
    renameUndecodableSketchFolders(root);
    return listSketchFolders(root);
}

} // namespace

void SorvStore::load()
{
    stopBackgroundLoad();
    ++loadGeneration_;
    FileStatus writable;
    const QStringList entries = prepareRoot(root_, writable);
    setWritable(std::move(writable));
    std::optional<LoadedSketches> loaded = readSketchList(entries, sketchListWorkers(), std::stop_token());
    takeLoaded(std::move(*loaded));
}

void SorvStore::loadInBackground()
{
    stopBackgroundLoad();
    const quint64 generation = ++loadGeneration_;
    // The folders are listed here: a sketch made from now on is the store's own, never the load's.
    FileStatus writable;
    const QStringList entries = prepareRoot(root_, writable);
    setWritable(std::move(writable));
    // Against a list still loading every sketch would look deleted: the family registry waits.
    publisher_->holdBack(SuitePublisher::listNotLoaded, true);
    perfLog("store.load.start", std::to_string(entries.size()) + " entries");
    loader_ = std::jthread([this, entries, generation](std::stop_token stop) {
        std::optional<LoadedSketches> loaded = readSketchList(entries, sketchListWorkers(), stop);
        if (!loaded)
            return;
        // The destructor stops and joins this thread before the store goes.
        callQueued(this, [this, generation, loaded = std::move(*loaded)]() mutable {
            if (generation == loadGeneration_)
                takeLoaded(std::move(loaded));
        });
    });
}

void SorvStore::stopBackgroundLoad()
{
    if (!loader_.joinable())
        return;
    loader_.request_stop();
    loader_.join();
    // A list it handed over and that was not taken yet is now stale.
    ++loadGeneration_;
}

void SorvStore::takeLoaded(LoadedSketches loaded)
{
    QElapsedTimer took;
    took.start();
    const bool readAny = !loaded.recordings.empty();
    // Sketches made while the load read (a start-recording's, an import's) are no folder it read.
    std::vector<SorvRecording> list = std::move(loaded.recordings);
    if (!loaded_) {
        QSet<QUuid> listed;
        listed.reserve(static_cast<qsizetype>(list.size()));
        for (const SorvRecording& r : list)
            listed.insert(r.id);
        for (const SorvRecording& made : recordings_)
            if (!listed.contains(made.id))
                list.push_back(made);
        std::stable_sort(list.begin(), list.end(),
                         [](const SorvRecording& a, const SorvRecording& b) { return b.createdAt < a.createdAt; });
    }
    {
        std::lock_guard lock(foldersLock_);
        folders_ = std::move(loaded.folders);
    }
    setRecordings(std::move(list));
    QSet<QUuid> resaved;
    for (const LoadedSketches::Repaired& r : loaded.repaired) {
        if (r.found.lost)
            takeSaver_->recordLost(*r.found.lost, r.folder, r.found.lostIsNew);
        if (r.found.resave)
            resaved.insert(r.id);
    }
    // Written back by the load already; the family hears of them as of any save.
    if (!resaved.isEmpty())
        for (const SorvRecording& r : recordings_)
            if (resaved.contains(r.id))
                publisher_->publish(r);
    readMissingPeaks(loaded.peaksToRead);
    const bool first = !std::exchange(loaded_, true);
    if (first && services_.restoreKeptVideos) {
        QSet<QUuid> ids;
        for (const SorvRecording& r : recordings_)
            ids.insert(r.id);
        services_.restoreKeptVideos(ids);
    }
    publisher_->holdBack(SuitePublisher::listNotLoaded, false);
    perfLog("store.loaded", std::to_string(recordings_.size()) + " sketches, " + std::to_string(loaded.repaired.size()) +
                                " repaired (taken over in " + std::to_string(took.elapsed()) + " ms)");
    emit this->loaded();
    // The workers freed what they parsed on heaps of their own, and the list's first showing its
    // passing copies: heaps keep such pages unless asked. A load that read nothing freed nothing.
    if (readAny)
        returnFreedMemory();
}

void SorvStore::whenLoaded(QObject* context, std::function<void()> action)
{
    if (loaded_)
        action();
    else
        connect(this, &SorvStore::loaded, context, std::move(action), Qt::SingleShotConnection);
}

void SorvStore::readMissingPeaks(const std::vector<std::pair<QUuid, QString>>& renders)
{
    const quint64 generation = loadGeneration_;
    for (const auto& [id, wav] : renders) {
        ++peakReadsInFlight_;
        // The destructor waits for the pool, so `this` outlives the read; a result queued to a
        // store that is gone is dropped by Qt.
        filePool_.start(handedOver([this, id = id, wav = wav, generation] {
            std::vector<float> peaks = readWaveformPeaks(wav, SorvRecording::kOverviewCount).peaks;
            callQueued(this, [this, id, generation, peaks = std::move(peaks)]() mutable {
                applyReadPeaks(id, generation, std::move(peaks));
            });
        }));
    }
}

void SorvStore::applyReadPeaks(const QUuid& id, quint64 generation, std::vector<float> peaks)
{
    --peakReadsInFlight_;
    if (generation != loadGeneration_ || peaks.empty())
        return;
    const SorvRecording* listed = find(id);
    if (!listed || !listed->waveform.empty())
        return;
    SorvRecording filled = *listed;
    filled.waveform = std::move(peaks);
    (void)writeMeta(filled); // a failed write leaves the overview to be read again next load
    upsert(filled);
}

const FileStatus& SorvStore::recheckWritable(const QUuid& id)
{
    FileStatus status = Folders::checkWritable(root_);
    if (status)
        status = Folders::checkWritable(folder(id));
    setWritable(std::move(status));
    return writable_;
}

void SorvStore::setWritable(FileStatus status)
{
    if (!status)
        perfLog("store.unwritable", status.error().describe());
    const bool moved =
        status.ok() != writable_.ok() || (!status.ok() && status.error().describe() != writable_.error().describe());
    writable_ = std::move(status);
    if (moved)
        emit writableChanged();
}

SorvRecording SorvStore::heldByTape(SorvRecording recording) const
{
    // A legacy sketch's audio is its layer files.
    if (!recording.layers.empty() || recording.lengthSamples <= 0)
        return recording;
    // Without a tape, only a take still waiting for its first one is held back: a sketch with no
    // take pending has its audio elsewhere (its render alone) or lost it, and keeps its length.
    const QFileInfo tape(tapePath(recording.id));
    const bool pending = std::any_of(recording.layerSnapshots.begin(), recording.layerSnapshots.end(),
                                     [](const WaveformLayer& l) { return l.pending == std::optional<bool>(true); });
    if (!tape.isFile() && !pending)
        return recording;
    const std::int64_t held =
        tape.isFile() ? tapeFrames(tape.size(), recording.lengthSamples, recording.channels) : 0;
    if (held >= recording.lengthSamples)
        return recording;
    recording.lengthSamples = held;
    if (!recording.layerSnapshots.empty())
        recording.waveform = SorvRecording::flattenWaveform(recording.layerSnapshots, recording.lengthSamples,
                                                            SorvRecording::kOverviewCount);
    return recording;
}

FileStatus SorvStore::writeMeta(const SorvRecording& recording) const
{
    return writeSketchDescription(heldByTape(recording), folder(recording.id));
}

void SorvStore::upsert(const SorvRecording& recording)
{
    // In place: a copy of the whole list for one sketch would copy every sketch's spectra.
    auto it = std::find_if(recordings_.begin(), recordings_.end(),
                           [&](const SorvRecording& r) { return r.id == recording.id; });
    if (it != recordings_.end()) {
        if (*it == recording)
            return;
        *it = recording;
    } else {
        recordings_.insert(recordings_.begin(), recording);
    }
    emit recordingsChanged();
}

FileStatus SorvStore::save(SorvRecording recording)
{
    const SorvRecording* stored = find(recording.id);
    const QString oldRender = stored ? wavPath(*stored) : QString();
    prepareForSave(recording, stored);
    FileStatus written = writeMeta(recording);
    // The render is named after the sketch: a new name takes the render along (over any render
    // left under that name before), so a sketch has one.
    if (written && !oldRender.isEmpty() && oldRender != wavPath(recording) && QFileInfo(oldRender).isFile())
        (void)std::rename(QFile::encodeName(oldRender).constData(), QFile::encodeName(wavPath(recording)).constData());
    upsert(recording);
    publisher_->publish(recording);
    return written;
}

FileStatus SorvStore::saveNew(SorvRecording recording)
{
    prepareForSave(recording, find(recording.id));
    if (FileStatus written = writeMeta(recording); !written)
        return written;
    upsert(recording);
    publisher_->publish(recording);
    return {};
}

FileStatus SorvStore::writeDescription(SorvRecording recording) const
{
    prepareForSave(recording, find(recording.id));
    return writeMeta(recording);
}

void SorvStore::deleteRecording(const SorvRecording& recording)
{
    const QUuid id = recording.id;
    perfLog("sketch.delete", recording.displayName().toStdString() + "  id=" + uuidText(id).left(8).toStdString());
    takeSaver_->cancel(id);
    publisher_->forget(id);
    if (services_.forgetPost)
        services_.forgetPost(id);
    if (services_.forgetVideo)
        services_.forgetVideo(id);
    // Exactly this sketch's folder; were it replaced by a link, only the link goes.
    removeEntryInside(root_, QFileInfo(folder(id)).fileName());
    if (std::erase_if(recordings_, [&](const SorvRecording& r) { return r.id == id; }) > 0)
        emit recordingsChanged();
    if (suite_)
        suite_->removeApp(id, QStringLiteral("sorv"));
}

void SorvStore::clearTape(const SorvRecording& recording)
{
    takeSaver_->cancel(recording.id);
    const QString sketchFolder = folder(recording.id);
    QFile::remove(sketchFolder + QStringLiteral("/tape.f32"));
    QFile::remove(wavPath(recording));
    QFile::remove(TakeSaver::lostTakePath(sketchFolder));
    sweepPartFiles(sketchFolder);
    // The wiped audio leaves the family too: the sibling apps stop listing it, and its staged
    // copy goes with the entry when no other app holds it.
    if (suite_)
        suite_->removeApp(recording.id, QStringLiteral("sorv"));
}

} // namespace sorv
