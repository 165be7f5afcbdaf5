#include "store/sketches/sketch_description.h"

#include "platform/files/atomic_file.h"
#include "platform/base/event_log.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace sorv {
namespace {

std::string shortID(const QUuid& id)
{
    return uuidText(id).left(8).toStdString();
}

void logRepairs(const SalvagedSketch& read)
{
    const std::string id = "id=" + shortID(read.recording.id);
    if (read.utf8Repaired)
        perfLog("sketch.repair.utf8", id + " bytes that aren't UTF-8 read as Latin-1");
    for (const SorvRecording::Unread& u : read.unread) {
        if (SorvRecording::knowsKey(u.key))
            perfLog("sketch.repair." + u.key, id + " " + u.why);
        else
            perfLog("sketch.repair.unknown", id + " key " + u.key.substr(0, 64) + " left out: " + u.why);
    }
}

// The sketch of a description that can't be read at all: what the folder holds, under a name
// that says so. The unreadable text stays beside it, for whoever wants to look.
void keepDamaged(SorvRecording& recording, const QString& folder, const std::string& why)
{
    const QString meta = folder + QStringLiteral("/meta.json");
    recording.name = QStringLiteral("Damaged sketch");
    // Every tape since the one-channel form is stereo: the repairs then take its length from it.
    recording.channels = 2;
    recording.createdAt = Date::fromQDateTime(QFileInfo(meta).fileTime(QFileDevice::FileModificationTime));
    const QString kept = folder + QLatin1Char('/') + QLatin1String(kDamagedDescriptionName);
    const bool moved = std::rename(QFile::encodeName(meta).constData(), QFile::encodeName(kept).constData()) == 0;
    perfLog("sketch.repair.damaged",
            "id=" + shortID(recording.id) + " " + why + (moved ? "; kept as " : "; could not be kept as ") +
                kDamagedDescriptionName);
}

} // namespace

std::optional<SketchDescription> readSketchDescription(const QString& folder, const QUuid& folderID)
{
    auto bytes = readWholeFile(folder + QStringLiteral("/meta.json"), kMaxJsonFileBytes, RegularFile::Links::refuse);
    // A description too large to read is one with nothing readable: its tape is still the sketch.
    const bool tooLarge = !bytes && bytes.error().code == EFBIG;
    if (!bytes && !tooLarge) {
        // A folder without a description is not a sketch (the exports folder, say); one whose
        // description can't be read is, and the user should be able to find out why it's missing.
        if (bytes.error().code != ENOENT)
            perfLog("store.load.skip", bytes.error().describe());
        return std::nullopt;
    }
    const std::string_view text = tooLarge ? std::string_view()
                                           : std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size()));
    SalvagedSketch read = SorvRecording::salvage(text, folderID);
    if (read.damaged) {
        keepDamaged(read.recording, folder, tooLarge ? bytes.error().describe() : "meta.json holds no JSON object");
    } else {
        logRepairs(read);
    }
    const bool repaired = read.damaged || read.utf8Repaired || !read.unread.empty();
    return SketchDescription{std::move(read.recording), repaired || read.filledIn};
}

} // namespace sorv
