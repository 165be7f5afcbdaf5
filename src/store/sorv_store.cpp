#include "store/sorv_store.h"

#include "platform/files/atomic_file.h"
#include "platform/base/event_log.h"
#include "platform/base/folders.h"
#include "platform/threads/thread_handoff.h"
#include "store/sketch_description.h"
#include "store/sketch_folder_names.h"
#include "store/sketch_repair.h"
#include "store/sorv_tape.h"
#include "store/suite_publisher.h"
#include "store/take_saver.h"
#include "store/waveform_peaks.h"
#include "suite/pellimar_shared.h"
#include "suite/shared_files.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace sorv {
namespace {

bool isSeparator(char32_t c)
{
    const QChar::Category cat = QChar::category(c);
    switch (cat) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return false;
    default:
        return true;
    }
}

// The first `count` user-perceived characters of `text`.
QString firstCharacters(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
        ++seen;
    }
    return text.left(end);
}

} // namespace

SorvStore::SorvStore(Services services, QObject* parent)
    : SorvStore(Folders::storeRoot(), &PellimarShared::shared(), std::move(services), parent)
{}

SorvStore::SorvStore(QString root, PellimarShared* suite, Services services, QObject* parent)
    : QObject(parent), root_(std::move(root)), suite_(suite), services_(std::move(services)),
      publisher_(std::make_unique<SuitePublisher>(*this, suite_, services_.familyFreeBytes)),
      takeSaver_(std::make_unique<TakeSaver>(*this))
{
    // The family's copies wait while a take is being saved.
    connect(takeSaver_.get(), &TakeSaver::flightsChanged, this,
            [this] { publisher_->holdBack(SuitePublisher::saving, !takeSaver_->flights().empty()); });
    load();
    if (services_.restoreKeptVideos) {
        QSet<QUuid> ids;
        for (const SorvRecording& r : recordings_)
            ids.insert(r.id);
        services_.restoreKeptVideos(ids);
    }
}

SorvStore::~SorvStore()
{
    // Workers finish before the store goes; their queued results then find no receiver. The
    // publisher waits for its own.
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
    return folder(id) + QStringLiteral("/tape.f32");
}

QString SorvStore::wavPath(const SorvRecording& recording) const
{
    const QString name = recording.displayName();
    QString base;
    base.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        char32_t c = name[i].unicode();
        qsizetype width = 1;
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name[i], name[i + 1]);
            width = 2;
        }
        if (isSeparator(c))
            base += QLatin1Char('_');
        else
            base += name.mid(i, width);
        i += width;
    }
    return folder(recording.id) + QLatin1Char('/') + firstCharacters(base, 40) + QStringLiteral(".wav");
}

bool SorvStore::hasTapeFile(const QUuid& id) const
{
    const QFileInfo info(tapePath(id));
    return info.exists() && info.size() > 0;
}

namespace {

// The stored copy's cleared pending marks win over a snapshot that still carries them, and a
// sketch with layers gets the overview flattened from them.
void prepareForSave(SorvRecording& incoming, const SorvRecording* stored)
{
    if (stored) {
        for (std::size_t i = 0; i < incoming.layerSnapshots.size(); ++i) {
            WaveformLayer& layer = incoming.layerSnapshots[i];
            if (layer.pending != std::optional<bool>(true) || i >= stored->layerSnapshots.size())
                continue;
            const WaveformLayer& old = stored->layerSnapshots[i];
            if (old.pending != std::optional<bool>(true) && old.createdAt == layer.createdAt)
                layer.pending.reset();
        }
    }
    if (!incoming.layerSnapshots.empty())
        incoming.waveform = SorvRecording::flattenWaveform(incoming.layerSnapshots, incoming.lengthSamples,
                                                           SorvRecording::kOverviewCount);
}

} // namespace

void SorvStore::load()
{
    ++loadGeneration_;
    QDir().mkpath(root_);
    writable_ = Folders::checkWritable(root_);
    if (!writable_)
        perfLog("store.unwritable", writable_.error().describe());
    QDir dir(root_);
    if (!dir.exists()) {
        setRecordings({});
        return;
    }
    renameUndecodableSketchFolders(root_);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    struct Read {
        QString folder;
        QUuid folderID; // null unless the folder is named by a UUID
        SorvRecording recording;
        bool resave = false; // read other than it is on disk (repaired, or an id or date made up)
    };
    std::vector<Read> read;
    read.reserve(static_cast<std::size_t>(entries.size()));
    for (const QFileInfo& entry : entries) {
        // A link would let saves and deletes reach outside the store: real folders only.
        if (entry.isSymLink() || !entry.isDir())
            continue;
        const QString sketchFolder = entry.absoluteFilePath();
        sweepPartFiles(sketchFolder);
        // A description without an identity takes its folder's, so the sketch keeps one
        // identity (and one folder) from load to load.
        const QUuid folderID = entry.fileName().size() == 36 ? QUuid::fromString(entry.fileName()) : QUuid();
        std::optional<SketchDescription> description = readSketchDescription(sketchFolder, folderID);
        if (!description)
            continue;
        read.push_back({sketchFolder, folderID, std::move(description->recording), description->resave});
    }
    // A sketch's identity on disk is its folder. When two descriptions carry one id, the folder
    // named by it keeps it and the others get ids of their own, written back.
    std::stable_sort(read.begin(), read.end(), [](const Read& a, const Read& b) {
        return (a.folderID == a.recording.id) > (b.folderID == b.recording.id);
    });
    QHash<QUuid, QString> folders;
    for (Read& r : read) {
        if (folders.contains(r.recording.id)) {
            const bool folderIDFree = !r.folderID.isNull() && !folders.contains(r.folderID);
            r.recording.id = folderIDFree ? r.folderID : QUuid::createUuid();
            r.resave = true;
        }
        folders.insert(r.recording.id, r.folder);
    }
    {
        std::lock_guard lock(foldersLock_);
        folders_ = std::move(folders);
    }

    SketchRepair repair(*this);
    struct Repaired {
        QString folder;
        SketchRepair::Found found;
        SorvRecording recording;
    };
    std::vector<SorvRecording> result;
    std::vector<Repaired> repaired;
    std::vector<std::pair<QUuid, QString>> peaksToRead;
    result.reserve(read.size());
    for (Read& r : read) {
        SketchRepair::Found found = repair.repair(r.recording, r.folder);
        if (!found.peaksFrom.isEmpty())
            peaksToRead.emplace_back(r.recording.id, found.peaksFrom);
        found.resave = found.resave || r.resave;
        // The list shows what the store will write.
        if (found.resave)
            prepareForSave(r.recording, nullptr);
        if (found.lost || found.resave)
            repaired.push_back({r.folder, std::move(found), r.recording});
        result.push_back(std::move(r.recording));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const SorvRecording& a, const SorvRecording& b) { return b.createdAt < a.createdAt; });
    setRecordings(std::move(result));
    for (const Repaired& r : repaired) {
        if (r.found.lost)
            takeSaver_->recordLost(*r.found.lost, r.folder, r.found.lostIsNew);
        if (r.found.resave)
            (void)save(r.recording);
    }
    readMissingPeaks(peaksToRead);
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

FileStatus SorvStore::writeMeta(const SorvRecording& recording) const
{
    const QString sketchFolder = folder(recording.id);
    if (QFileInfo(sketchFolder).isSymLink())
        return FileError::fromErrno(ELOOP, "not a folder of the store: " + sketchFolder.toStdString());
    if (!QDir().mkpath(sketchFolder))
        return FileError::fromErrno(errno ? errno : EIO, "create " + sketchFolder.toStdString());
    auto text = recording.encode();
    if (!text) {
        perfLog("store.meta.refused", "id=" + uuidText(recording.id).left(8).toStdString() + " " +
                                          text.error().describe() + "; the one on disk is kept");
        return text.error();
    }
    return writeFileAtomically(sketchFolder + QStringLiteral("/meta.json"), std::string_view(*text));
}

void SorvStore::upsert(const SorvRecording& recording)
{
    std::vector<SorvRecording> list = recordings_;
    auto it = std::find_if(list.begin(), list.end(), [&](const SorvRecording& r) { return r.id == recording.id; });
    if (it != list.end())
        *it = recording;
    else
        list.insert(list.begin(), recording);
    setRecordings(std::move(list));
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
    std::vector<SorvRecording> list = recordings_;
    std::erase_if(list, [&](const SorvRecording& r) { return r.id == id; });
    setRecordings(std::move(list));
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
