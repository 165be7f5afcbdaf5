#include "store/sketches/sketch_list_reader.h"

#include "platform/files/atomic_file.h"
#include "store/sketches/sketch_description.h"
#include "store/sketches/sketch_files.h"
#include "store/sketches/strokes_on_disk.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace sorv {
namespace {

// Runs job(i) for every i below `count` on `workers` threads (the calling one among them), each
// taking the next i as soon as it is free; no new i is handed out once `stop` is requested.
void forEachOnWorkers(std::size_t count, int workers, const std::stop_token& stop,
                      const std::function<void(std::size_t)>& job)
{
    if (count == 0)
        return;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count && !stop.stop_requested(); i = next++)
            job(i);
    };
    std::vector<std::jthread> helpers;
    const std::size_t helperCount = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(workers, 1))) - 1;
    helpers.reserve(helperCount);
    for (std::size_t h = 0; h < helperCount; ++h)
        helpers.emplace_back(work);
    work();
}

struct Read {
    QString folder;
    QUuid folderID; // null unless the folder is named by a UUID
    SorvRecording recording;
    bool resave = false; // read other than it is on disk (repaired, or an id or date made up)
};

// One entry of the root, when it is a sketch's folder.
std::optional<Read> readEntry(const QString& path)
{
    // A link would let saves and deletes reach outside the store: real folders only.
    const QFileInfo entry(path);
    if (entry.isSymLink() || !entry.isDir())
        return std::nullopt;
    sweepPartFiles(path);
    // A description without an identity takes its folder's, so the sketch keeps one identity
    // (and one folder) from load to load.
    const QUuid folderID = entry.fileName().size() == 36 ? QUuid::fromString(entry.fileName()) : QUuid();
    std::optional<SketchDescription> description = readSketchDescription(path, folderID);
    if (!description)
        return std::nullopt;
    return Read{path, folderID, std::move(description->recording), description->resave};
}

// A sketch's identity on disk is its folder. When two descriptions carry one id, the folder named
// by it keeps it and the others get ids of their own, written back.
QHash<QUuid, QString> settleIdentities(std::vector<Read>& read)
{
    std::stable_sort(read.begin(), read.end(), [](const Read& a, const Read& b) {
        return (a.folderID == a.recording.id) > (b.folderID == b.recording.id);
    });
    QHash<QUuid, QString> folders;
    folders.reserve(static_cast<qsizetype>(read.size()));
    for (Read& r : read) {
        if (folders.contains(r.recording.id)) {
            const bool folderIDFree = !r.folderID.isNull() && !folders.contains(r.folderID);
            r.recording.id = folderIDFree ? r.folderID : QUuid::createUuid();
            r.resave = true;
        }
        folders.insert(r.recording.id, r.folder);
    }
    return folders;
}

} // namespace

int sketchListWorkers()
{
    // One core is left to the main thread, which builds the window meanwhile.
    return std::max(1, QThread::idealThreadCount() - 1);
}

QStringList listSketchFolders(const QString& root)
{
    const QDir dir(root);
    QStringList entries;
    for (const QString& name :
         dir.entryList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted))
        entries.push_back(dir.absoluteFilePath(name));
    return entries;
}

std::optional<LoadedSketches> readSketchList(const QStringList& entries, int workers, const std::stop_token& stop)
{
    std::vector<std::optional<Read>> found(static_cast<std::size_t>(entries.size()));
    forEachOnWorkers(found.size(), workers, stop,
                     [&](std::size_t i) { found[i] = readEntry(entries[static_cast<qsizetype>(i)]); });
    if (stop.stop_requested())
        return std::nullopt;
    std::vector<Read> read;
    read.reserve(found.size());
    for (std::optional<Read>& r : found)
        if (r)
            read.push_back(std::move(*r));
    found.clear();

    LoadedSketches loaded;
    loaded.folders = settleIdentities(read);
    std::vector<std::optional<LoadedSketches::Repaired>> repaired(read.size());
    // Whether the description on disk holds the sketch as listed (as read, or written back).
    std::vector<char> describedOnDisk(read.size(), 0);
    forEachOnWorkers(read.size(), workers, stop, [&](std::size_t i) {
        Read& r = read[i];
        SketchRepair::Found done = SketchRepair::repair(r.recording, r.folder);
        done.resave = done.resave || r.resave;
        FileStatus written;
        if (done.resave) {
            // The list shows what the store writes.
            prepareForSave(r.recording, nullptr);
            written = writeSketchDescription(r.recording, r.folder);
        }
        describedOnDisk[i] = written.ok();
        if (done.lost || done.resave || !done.peaksFrom.isEmpty())
            repaired[i] = LoadedSketches::Repaired{r.recording.id, r.folder, std::move(done)};
    });
    if (stop.stop_requested())
        return std::nullopt;
    for (std::optional<LoadedSketches::Repaired>& r : repaired) {
        if (!r)
            continue;
        if (!r->found.peaksFrom.isEmpty())
            loaded.peaksToRead.emplace_back(r->id, r->found.peaksFrom);
        if (r->found.lost || r->found.resave)
            loaded.repaired.push_back(std::move(*r));
    }
    // Each sketch as listed is made again on this thread, its takes' strokes left in its description
    // when that holds them: all the list keeps then sits on this thread's heap, and the workers'
    // heaps, holding nothing that stays, go back to the system after the load (returnFreedMemory).
    loaded.recordings.reserve(read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SorvRecording listed = read[i].recording;
        listed.name.detach();
        if (describedOnDisk[i])
            leaveStrokesOnDisk(listed, read[i].folder);
        read[i].recording = SorvRecording();
        loaded.recordings.push_back(std::move(listed));
    }
    std::stable_sort(loaded.recordings.begin(), loaded.recordings.end(),
                     [](const SorvRecording& a, const SorvRecording& b) { return b.createdAt < a.createdAt; });
    return loaded;
}

} // namespace sorv
