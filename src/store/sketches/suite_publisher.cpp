#include "store/sketches/suite_publisher.h"

#include "platform/base/event_log.h"
#include "platform/files/free_space.h"
#include "platform/threads/thread_handoff.h"
#include "store/audio_files/audio_mixer.h"
#include "store/model/sorv_tape.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/tape_render.h"
#include "suite/pellimar_shared.h"
#include "suite/shared_files.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

namespace sorv {

namespace {

const QString kAppTag = QStringLiteral("sorv");

std::string id8(const QUuid& id)
{
    return uuidText(id).left(8).toStdString();
}

// The sketch's audio in the family container: the copy's file name, and the copy itself as it was
// made when this staging made it (none when the copy there already held the current render).
struct StagedCopy {
    QString name;
    std::optional<FileVersion> made;
};

// What a staging's copy came to: the copy, or why there is none.
struct CopyOutcome {
    enum class Refusal { none, failed, noRoom, givenUp };
    std::optional<StagedCopy> copy;
    Refusal refusal = Refusal::none;
};

std::int64_t megabytes(std::int64_t bytes)
{
    return bytes / (1 << 20);
}

// Copies the sketch's WAV into the family container unless the copy there already holds the
// current render. The copy replaces the old one in one rename.
//
// "Current" is judged against the render itself, not by dates: a publish still copying the
// previous render while the next take replaced it leaves a copy newer than the new tape but
// holding the old audio, and a comparison of dates would keep that copy for good.
CopyOutcome restageIfChanged(const QUuid& id, const QString& wav, const QString& tape, const QString& audio,
                             std::int64_t lengthSamples, const SuitePublisher::FreeBytes& freeBytes,
                             const BackgroundTurn& turn)
{
    const QString name = PellimarShared::stagedAudioName(id);
    const QString target = audio + QLatin1Char('/') + name;
    if (isCopyOf(target, wav))
        return {StagedCopy{name, std::nullopt}};
    // The user's takes come first: a copy that would leave the disk with less than the margin
    // free is not made.
    if (const std::optional<std::int64_t> free = freeBytes(audio);
        free && *free - QFileInfo(wav).size() < SuitePublisher::kFreeSpaceMargin) {
        perfLog("suite.publish.noRoom", "id=" + id8(id) + " free=" + std::to_string(megabytes(*free)) +
                                            " MB, kept free: " +
                                            std::to_string(megabytes(SuitePublisher::kFreeSpaceMargin)) + " MB");
        return {std::nullopt, CopyOutcome::Refusal::noRoom};
    }
    // A render holds the sketch's (or its tape's) length, never more: a link to a device, or a
    // file grown past it, would fill the family's disk.
    const std::int64_t frames = std::max<std::int64_t>(lengthSamples, QFileInfo(tape).size() / 8);
    const std::int64_t renderBytes = 44 + std::max<std::int64_t>(frames, 0) * 4;
    // The disk is the user's too, and its scheduler may give the idle I/O class no lower place:
    // after each piece the copy rests three times as long as the piece took, so the device is
    // free most of the time for the app's own synced writes (a save, the registry), which would
    // otherwise queue behind a copy going at the disk's full speed.
    const auto pacedTurn = [&turn, pieceStarted = std::chrono::steady_clock::now()]() mutable {
        if (!turn.rest(3 * (std::chrono::steady_clock::now() - pieceStarted)) || !turn.pass())
            return false;
        pieceStarted = std::chrono::steady_clock::now();
        return true;
    };
    if (FileStatus copied = copyFileAtomically(wav, target, renderBytes, pacedTurn); !copied) {
        if (turn.isClosed())
            return {std::nullopt, CopyOutcome::Refusal::givenUp};
        printFamilyLine(QStringLiteral("⚠️ SorvStore.restageIfChanged: copy failed — ") +
                        QString::fromStdString(copied.error().describe()));
        return {std::nullopt, CopyOutcome::Refusal::failed};
    }
    return {StagedCopy{name, regularFileVersion(target)}};
}

} // namespace

struct SuitePublisher::Values {
    QUuid id;
    QString title;
    Date createdAt;
    double sampleRate = 0.0;
    std::int64_t lengthSamples = 0;
    std::int64_t channels = 1;
    std::vector<float> waveform;
    double durationSec = 0.0;
    QString wavPath;
    QString tapePath;
};

struct SuitePublisher::Registration {
    QUuid id;
    QString title;
    QString wavName;
    std::vector<float> waveform;
    Date createdAt;
    double durationSec = 0.0;
    double sampleRate = 0.0;
    // The family audio folder, and the copy in it as this staging made it (none when it made none).
    QString audioFolder;
    std::optional<FileVersion> madeCopy;
};

struct SuitePublisher::Staging {
    std::optional<Registration> registration;
    // The copies stop here: the disk is nearly full, or the publisher is going.
    bool stop = false;
};

// What a worker hands back: the sketches it staged (`ids`), those it registers and those that
// failed (or were left when the copies stopped), to be published again later.
struct SuitePublisher::Staged {
    std::vector<Registration> registrations;
    QSet<QUuid> failed;
    std::vector<QUuid> ids;
};

SuitePublisher::SuitePublisher(const SorvStore& store, PellimarShared* suite, FreeBytes freeBytes, QObject* parent)
    : QObject(parent), store_(store), suite_(suite),
      freeBytes_(freeBytes ? std::move(freeBytes) : FreeBytes(&freeBytesAt))
{
    // One copy at a time, on a thread that ends with its work: one left waiting at the idle class
    // would hold up the end of the process on a busy machine.
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(0);
}

SuitePublisher::~SuitePublisher()
{
    // The copies still waiting are given up (a later launch makes them) and the one under way,
    // lifted out of the idle priorities, stops at its next piece; their queued results then find
    // no receiver.
    if (!turn_.close())
        perfLog("suite.publish.stopAtIdle", "the copy under way stops when a processor has time to spare");
    pool_.waitForDone();
}

void SuitePublisher::holdBack(Hold hold, bool held)
{
    held_ = held ? (held_ | hold) : (held_ & ~BackgroundTurn::Reasons(hold));
    turn_.hold(hold, held);
    if ((hold == windowNotShown || hold == listNotLoaded) && !held && std::exchange(reconcileOwed_, false))
        reconcile();
}

SuitePublisher::Values SuitePublisher::capture(const SorvRecording& r) const
{
    Values v;
    v.id = r.id;
    v.title = r.displayName();
    v.createdAt = r.createdAt;
    v.sampleRate = r.sampleRate;
    v.lengthSamples = r.lengthSamples;
    v.channels = r.channels;
    v.waveform = r.waveform;
    v.durationSec = r.sampleRate > 0.0 ? static_cast<double>(r.lengthSamples) / r.sampleRate : 0.0;
    v.wavPath = store_.wavPath(r);
    v.tapePath = store_.tapePath(r.id);
    return v;
}

QSet<QUuid> SuitePublisher::listedAsOurs() const
{
    QSet<QUuid> ours;
    for (const SuiteEntry& e : suite_->entries())
        if (std::find(e.apps.begin(), e.apps.end(), kAppTag) != e.apps.end())
            ours.insert(e.id);
    return ours;
}

bool SuitePublisher::changes(const Values& v, const QSet<QUuid>& listed)
{
    // The entry's values and the audio behind it (the tape, as the render is made from it).
    QByteArray signature;
    {
        QDataStream out(&signature, QIODevice::WriteOnly);
        const QFileInfo tape(v.tapePath);
        out << v.title << v.createdAt.unixSeconds() << v.sampleRate << qint64(v.lengthSamples) << qint64(v.channels)
            << tape.exists() << tape.size() << tape.lastModified().toMSecsSinceEpoch();
        for (float peak : v.waveform)
            out << peak;
    }
    const auto it = published_.constFind(v.id);
    if (it != published_.constEnd() && *it == signature && listed.contains(v.id))
        return false;
    published_.insert(v.id, signature);
    return true;
}

SuitePublisher::Staging SuitePublisher::stage(const Values& v, const QString& audioFolder) const
{
    if (!turn_.pass())
        return {std::nullopt, true};
    if (!QFileInfo::exists(v.wavPath)) {
        if (!QFileInfo::exists(v.tapePath) || v.lengthSamples < 1) {
            perfLog("suite.publish.skip", "no audio (id=" + id8(v.id) + ")");
            return {};
        }
        if (!renderWavFromTape({v.tapePath, v.wavPath, v.sampleRate, v.lengthSamples, v.channels},
                               [this] { return turn_.pass(); })) {
            if (turn_.isClosed())
                return {std::nullopt, true};
            perfLog("suite.publish.skip", "wav regen failed (id=" + id8(v.id) + ")");
            return {};
        }
    }
    const CopyOutcome copy = restageIfChanged(v.id, v.wavPath, v.tapePath, audioFolder, v.lengthSamples, freeBytes_, turn_);
    if (!copy.copy) {
        if (copy.refusal == CopyOutcome::Refusal::failed)
            perfLog("suite.publish.skip", "restage failed (id=" + id8(v.id) + ")");
        return {std::nullopt, copy.refusal != CopyOutcome::Refusal::failed};
    }
    Registration reg{.id = v.id,
                     .title = v.title,
                     .wavName = copy.copy->name,
                     .waveform = v.waveform,
                     .createdAt = v.createdAt,
                     .durationSec = v.durationSec,
                     .sampleRate = v.sampleRate,
                     .audioFolder = audioFolder,
                     .madeCopy = copy.copy->made};
    if (reg.waveform.empty())
        reg.waveform = AudioMixer::peaks(v.wavPath, 80);
    return {std::move(reg)};
}

void SuitePublisher::stageAll(const std::vector<Values>& all, const QString& audioFolder)
{
    const BackgroundTurn::Worker worker(turn_);
    Staged batch;
    QElapsedTimer sinceHandedBack;
    sinceHandedBack.start();
    const auto handBack = [&] {
        callQueued(this, [this, batch = std::exchange(batch, {})] { land(batch); });
        sinceHandedBack.restart();
    };
    bool stopped = false;
    std::size_t left = 0;
    for (const Values& v : all) {
        batch.ids.push_back(v.id);
        Staging staging = stopped ? Staging{} : stage(v, audioFolder);
        if (staging.registration)
            batch.registrations.push_back(std::move(*staging.registration));
        else
            batch.failed.insert(v.id);
        if (stopped)
            ++left;
        stopped = stopped || staging.stop;
        if (batch.ids.size() >= std::size_t(kRegisterEvery) && sinceHandedBack.elapsed() >= kRegisterEveryMs)
            handBack();
    }
    if (left > 0)
        perfLog("suite.publish.stopped", std::to_string(left) + " sketches left to copy at a later launch");
    handBack();
}

void SuitePublisher::land(const Staged& batch)
{
    for (const QUuid& id : batch.failed)
        published_.remove(id);
    registerEntries(batch.registrations);
    staged(batch.ids);
    settle(static_cast<int>(batch.ids.size()));
}

bool SuitePublisher::stillHasAudio(const QUuid& id) const
{
    const SorvRecording* recording = store_.find(id);
    return recording && (QFileInfo::exists(store_.wavPath(*recording)) || QFileInfo::exists(store_.tapePath(id)));
}

void SuitePublisher::registerEntries(const std::vector<Registration>& registrations)
{
    if (!suite_ || registrations.empty())
        return;
    // Re-read first so changes written by sibling apps survive, then one write for the lot; an
    // entry that already says all of this is left alone, and with nothing new nothing is written.
    suite_->reloadRegistry();
    std::vector<SuiteEntry> entries = suite_->entries();
    std::vector<const Registration*> changed;
    for (const Registration& reg : registrations) {
        // A staging that ends after its sketch was deleted, or its audio wiped, lists nothing.
        if (!stillHasAudio(reg.id)) {
            published_.remove(reg.id);
            dropUnlistedCopy(reg, entries);
            continue;
        }
        auto it = std::find_if(entries.begin(), entries.end(), [&](const SuiteEntry& e) { return e.id == reg.id; });
        if (it != entries.end()) {
            const bool tagged = std::find(it->apps.begin(), it->apps.end(), kAppTag) != it->apps.end();
            if (tagged && it->title == reg.title && it->durationSec == reg.durationSec && it->waveform == reg.waveform)
                continue;
            if (!tagged)
                it->apps.push_back(kAppTag);
            it->title = reg.title;
            it->durationSec = reg.durationSec;
            it->waveform = reg.waveform;
        } else {
            SuiteEntry e;
            e.id = reg.id;
            e.title = reg.title;
            e.owner = kAppTag;
            e.apps = {kAppTag};
            e.createdAt = reg.createdAt;
            e.durationSec = reg.durationSec;
            e.sampleRate = reg.sampleRate;
            e.waveform = reg.waveform;
            e.wavName = reg.wavName;
            entries.insert(entries.begin(), std::move(e));
        }
        changed.push_back(&reg);
    }
    if (changed.empty())
        return;
    suite_->setEntries(std::move(entries));
    suite_->saveRegistry();
    for (const Registration* reg : changed)
        perfLog("suite.publish.ok", "id=" + id8(reg->id) + " title=" + reg->title.toStdString());
}

void SuitePublisher::dropUnlistedCopy(const Registration& reg, const std::vector<SuiteEntry>& entries) const
{
    // Only the file this staging made goes: not one an entry names (a sibling app's, or ours
    // published again meanwhile), not one written over since, and nothing while the registry
    // can't be read (who names what is then unknown).
    if (!reg.madeCopy || suite_->registryUnreadable())
        return;
    if (std::any_of(entries.begin(), entries.end(), [&](const SuiteEntry& e) { return e.wavName == reg.wavName; }))
        return;
    if (regularFileVersion(reg.audioFolder + QLatin1Char('/') + reg.wavName) != reg.madeCopy)
        return;
    removeFileInside(reg.audioFolder, reg.wavName);
    perfLog("suite.publish.withdrawn", "copy of an unlisted sketch removed (id=" + id8(reg.id) + ")");
}

void SuitePublisher::settle(int count)
{
    inFlight_ -= count;
    if (inFlight_ == 0)
        emit settled();
}

void SuitePublisher::publish(const SorvRecording& recording)
{
    if (!suite_ || !suite_->container()) {
        perfLog("suite.publish.skip", "rail unavailable (shared folder missing)");
        return;
    }
    const std::optional<QString> audio = suite_->audioFolder();
    if (!audio) {
        perfLog("suite.publish.skip", "family audio folder is not a folder");
        return;
    }
    if (staging_.contains(recording.id)) {
        again_.insert(recording.id);
        return;
    }
    Values values = capture(recording);
    if (!changes(values, listedAsOurs()))
        return;
    ++inFlight_;
    staging_.insert(values.id);
    pool_.start(handedOver([this, values = std::move(values), audio = *audio] { stageAll({values}, audio); }));
}

void SuitePublisher::staged(const std::vector<QUuid>& ids)
{
    for (const QUuid& id : ids) {
        staging_.remove(id);
        if (!again_.remove(id))
            continue;
        if (const SorvRecording* now = store_.find(id))
            publish(*now);
    }
}

void SuitePublisher::stageChanged(const QString& audioFolder)
{
    std::vector<Values> all;
    const QSet<QUuid> listed = listedAsOurs();
    for (const SorvRecording& r : store_.recordings()) {
        // A sketch being staged is published as it is once its staging ends: one whose staging
        // fails is then tried again, not left out of the family until the next reconcile.
        if (staging_.contains(r.id)) {
            again_.insert(r.id);
            continue;
        }
        if (Values v = capture(r); changes(v, listed))
            all.push_back(std::move(v));
    }
    if (all.empty())
        return;
    inFlight_ += static_cast<int>(all.size());
    for (const Values& v : all)
        staging_.insert(v.id);
    pool_.start(handedOver([this, all = std::move(all), audioFolder] { stageAll(all, audioFolder); }));
}

void SuitePublisher::reconcile()
{
    if (!suite_ || !suite_->container())
        return;
    // Against a list still loading every sketch would look deleted.
    if (held_ & listNotLoaded) {
        reconcileOwed_ = true;
        return;
    }
    // The look through every sketch waits for the window too, so it never delays it.
    if (held_ & windowNotShown)
        reconcileOwed_ = true;
    else if (const std::optional<QString> audio = suite_->audioFolder())
        stageChanged(*audio);

    QSet<QUuid> live;
    for (const SorvRecording& r : store_.recordings())
        live.insert(r.id);
    std::vector<QUuid> pruned;
    for (const SuiteEntry& e : suite_->entries()) {
        const bool ours = std::find(e.apps.begin(), e.apps.end(), kAppTag) != e.apps.end();
        if (ours && !live.contains(e.id))
            pruned.push_back(e.id);
    }
    if (pruned.empty())
        return;
    suite_->removeApps(pruned, kAppTag);
    perfLog("suite.reconcile", "pruned=" + std::to_string(pruned.size()) + " live=" + std::to_string(live.size()));
}

} // namespace sorv
