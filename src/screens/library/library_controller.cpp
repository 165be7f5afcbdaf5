/*
 * Ties the library screen to the store and its helpers: it builds the list model, preview player,
 * notices, importer and tabs, and links them through callbacks and signals. What is open or laid
 * over the list is held here, and together it makes up isBusy, which decides whether a notice or a
 * freshly imported sketch may come up. Opening and closing a sketch goes through select, which
 * also remembers the last one opened. Copies for sending are made on one worker thread, and their
 * results are queued back to the main thread.
 */
#include "screens/library/library_controller.h"

#include "preview/preview_player.h"
#include "launch/sorv_record_request.h"
#include "look/palette.h"
#include "look/rgba.h"
#include "platform/base/event_log.h"
#include "platform/files/json_coding.h"
#include "platform/base/settings.h"
#include "platform/threads/thread_handoff.h"
#include "screens/library/capture_list.h"
#include "screens/library/export_copy.h"
#include "screens/library/family_tab.h"
#include "screens/library/folders_tab.h"
#include "screens/library/import_picker_place.h"
#include "screens/library/import_pipeline.h"
#include "screens/library/library_notices.h"
#include "screens/library/qx_folder_bookmarks.h"
#include "store/audio_files/audio_file.h"
#include "store/sketches/capture_inbox.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/sorv_store_list_model.h"
#include "store/sketches/suite_publisher.h"
#include "store/save_status/take_save_pullout_model.h"
#include "store/sketches/take_saver.h"
#include "store/sketches/tape_render.h"
#include "suite/pellimar_shared.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>

namespace sorv {

namespace {

// The first 8 characters of the id, enough to follow a sketch through the log.
std::string idPrefix(const QUuid& id)
{
    return uuidText(id).left(8).toStdString();
}

} // namespace

LibraryController::LibraryController(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    SorvStore& store = services_.store;
    list_ = std::make_unique<SorvStoreListModel>(store);
    preview_ = std::make_unique<PreviewPlayer>(services_.previewStarter, services_.scheduler);
    notices_ = std::make_unique<LibraryNotices>(store, services_.scheduler, [this] { return isBusy(); });
    folders_ = std::make_unique<QXFolderBookmarks>(services_.defaults, QString::fromLatin1(kFolderBookmarksKey));
    saveTab_ = std::make_unique<TakeSavePulloutModel>(&store.takeSaver());
    captures_ = std::make_unique<CaptureList>(CaptureInbox::folderPath(), services_.scheduler, store.filePool());
    // The callbacks fill ImportPipeline::Services by position, so their order has to follow that
    // of its fields.
    importer_ = std::make_unique<ImportPipeline>(ImportPipeline::Services{
        [this] { preview_->stop(); },
        [this] { return isBusy(); },
        [this](const SorvRecording& recording) { select(recording); },
        [this](const LibraryNotice& notice) { notices_->hold(notice); },
        [this](const QString& error) { setStatusError(error); },
        [this] { captures_->rescan(); },
        [] { return AudioFile::unreadableFormats(); },
    });
    // The two tabs keep to objects built above, so folders_, preview_ and importer_ have to exist
    // by now.
    foldersTab_ = std::make_unique<FoldersTab>(FoldersTab::Services{*folders_, store, *importer_, services_.scheduler,
                                                                    [this](const QString& e) { setStatusError(e); },
                                                                    services_.softImpact});
    importPlace_ = std::make_unique<ImportPickerPlace>(services_.defaults);
    familyTab_ = std::make_unique<FamilyTab>(FamilyTab::Services{store, store.suite(), *preview_, *importer_,
                                                                 [this](const SorvRecording& r) { select(r); },
                                                                 services_.softImpact});
    // With one thread the jobs run one at a time in the order they were started, so the clean-up
    // after a rename never overlaps the copying of an earlier send.
    sendPool_.setMaxThreadCount(1);
    // This first call only notes the names: names_ is still empty, so nothing counts as renamed.
    followRenames();
    connect(&store, &SorvStore::recordingsChanged, this, &LibraryController::followRenames);
    // A library found unwritable while the app runs (a take's save failed) says so at once.
    connect(&store, &SorvStore::writableChanged, this, [this] { sayIfUnwritable(); });
    connect(&store, &SorvStore::loaded, this, &LibraryController::loadedChanged);

    connect(list_.get(), &QAbstractItemModel::rowsInserted, this, &LibraryController::countChanged);
    connect(list_.get(), &QAbstractItemModel::rowsRemoved, this, &LibraryController::countChanged);
    connect(list_.get(), &QAbstractItemModel::modelReset, this, &LibraryController::countChanged);
    // A notice held back while something covered the list gets its chance when that changes.
    connect(this, &LibraryController::busyChanged, notices_.get(), &LibraryNotices::flushPending);
    connect(notices_.get(), &LibraryNotices::noticeChanged, this, [this] {
        if (const auto& n = notices_->notice())
            saveTab_->setNotice(PulloutNotice{n->id, n->label, n->kicker});
        else
            saveTab_->setNotice(std::nullopt);
    });
    connect(saveTab_.get(), &TakeSavePulloutModel::openRequested, this, &LibraryController::openSavedSketch);
    connect(saveTab_.get(), &TakeSavePulloutModel::retryRequested, this, &LibraryController::retrySave);
    connect(preview_.get(), &PreviewPlayer::nowPlayingChanged, this, &LibraryController::previewIDChanged);
    connect(&services_.request, &SorvRecordRequest::pendingChanged, this, [this] {
        if (services_.request.pending())
            consumeRecordIntent();
    });
    // The linked folders are read again every few seconds while their tab is in view.
    const auto foldersShowing = [this] { foldersTab_->setShowing(tab_ == foldersTab && !selected_); };
    connect(this, &LibraryController::tabChanged, this, foldersShowing);
    connect(this, &LibraryController::selectedChanged, this, foldersShowing);
}

LibraryController::~LibraryController()
{
    // Waits until the started jobs have run. Results they have queued for the main thread arrive
    // later and find their QPointer empty.
    sendPool_.waitForDone();
}

QAbstractItemModel* LibraryController::sketches() const
{
    return list_.get();
}

int LibraryController::count() const
{
    return list_->rowCount();
}

// Runs `change` and emits busyChanged only if the answer of isBusy is different afterwards. Going
// from one open sketch straight to another is silent, closing the last thing over the list is not.
// A change to any field that isBusy reads belongs in here, or held notices would not hear of it.
template <typename Change>
void LibraryController::changingBusy(Change&& change)
{
    const bool before = isBusy();
    change();
    if (isBusy() != before)
        emit busyChanged();
}

bool LibraryController::isBusy() const
{
    return selected_ || showHelp_ || renaming_ || exportShare_ || showFolderPicker_ || showFileImporter_;
}

void LibraryController::haptic()
{
    if (services_.softImpact)
        services_.softImpact();
}

QString LibraryController::selectedID() const
{
    return selected_ ? uuidText(selected_->id) : QString();
}

QString LibraryController::previewID() const
{
    return preview_->playing() ? uuidText(preview_->nowPlaying()) : QString();
}

bool LibraryController::familyAvailable() const
{
    // A suite object alone is not enough: it must have a container as well.
    const PellimarShared* suite = services_.store.suite();
    return suite && suite->container().has_value();
}

bool LibraryController::isLoaded() const
{
    return services_.store.isLoaded();
}

void LibraryController::refreshShared()
{
    services_.store.publisher().reconcile();
    if (PellimarShared* suite = services_.store.suite())
        suite->reloadRegistry();
}

// Returns true when it has put its message on the status line; appear relies on that so as not to
// overwrite it with the one about settings.
bool LibraryController::sayIfUnwritable()
{
    const FileStatus& writable = services_.store.writable();
    if (writable)
        return false;
    setStatusError(QStringLiteral("THE LIBRARY CAN'T BE SAVED · ") + QString::fromStdString(writable.error().describe()));
    return true;
}

void LibraryController::appear()
{
    refreshShared();
    captures_->rescan();
    // Said first thing: no sketch made here could be kept, so none is made (nor armed). Else,
    // said once: every change of a setting is lost at quit while the settings file can't be used.
    if (!sayIfUnwritable()) {
        if (const QString refusal = Settings::refusal(services_.defaults); !refusal.isEmpty() && !toldSettingsRefusal_)
            setStatusError(QStringLiteral("SETTINGS WON'T BE KEPT · ") + refusal);
    }
    toldSettingsRefusal_ = true;
    // A waiting record request goes before reopening a sketch, and consuming it also counts as the
    // automatic opening.
    if (services_.request.pending()) {
        consumeRecordIntent();
        return;
    }
    if (didAutoNavigate_ || reopenOwed_)
        return;
    if (services_.store.isLoaded()) {
        reopenLast();
        return;
    }
    // Covers the time until the store has loaded: another call of appear meanwhile returns above
    // and doesn't queue a second reopening.
    reopenOwed_ = true;
    services_.store.whenLoaded(this, [this] {
        reopenOwed_ = false;
        // Unless a request, or the user, opened something while the list loaded.
        if (!didAutoNavigate_ && !isBusy())
            reopenLast();
        // Set even if nothing was reopened, so that a later return to the list doesn't open a
        // sketch by itself.
        didAutoNavigate_ = true;
    });
}

void LibraryController::reopenLast()
{
    didAutoNavigate_ = true;
    const auto& recordings = services_.store.recordings();
    // Missing or malformed text gives a null id, and the sketch may have been deleted since.
    // Either way the choice falls to the first sketch in the store's list, and with no sketches at
    // all to a new one that isn't armed.
    const QUuid last = QUuid::fromString(services_.defaults.value(kLastOpenedKey).toString());
    if (const SorvRecording* found = last.isNull() ? nullptr : services_.store.find(last))
        select(*found);
    else if (!recordings.empty())
        select(recordings.front());
    else
        createRecording(false);
}

void LibraryController::consumeRecordIntent()
{
    if (!services_.request.pending())
        return;
    // Cleared first, so that one request makes one sketch: a pendingChanged that follows finds
    // nothing pending.
    services_.request.setPending(false);
    didAutoNavigate_ = true;
    // Sheets and pickers are put away before the new sketch opens, so that none is left lying over
    // it.
    changingBusy([this] {
        setRenaming(std::nullopt);
        setExportShare(std::nullopt);
        showHelp_ = showFolderPicker_ = showFileImporter_ = false;
        emit presentationsChanged();
    });
    preview_->stop();
    perfLog("intent.consume");
    createRecording(true);
}

QUuid LibraryController::createRecording(bool arm)
{
    SorvRecording recording;
    recording.id = QUuid::createUuid();
    recording.createdAt = Date::now();
    recording.sampleRate = 44100.0;
    recording.channels = 1;
    recording.vibe = SorvVibe::calm;
    // A sketch that can't be written opens, but never armed: a take recorded into it would be lost.
    if (FileStatus saved = services_.store.save(recording); !saved) {
        setStatusError(QStringLiteral("NEW SKETCH NOT SAVED · ") + QString::fromStdString(saved.error().describe()));
        perfLog("library.create.fail", saved.error().describe());
        arm = false;
    }
    // Both are set before select, so that a listener of selectedChanged finds them in place. When
    // the sketch isn't armed, an id left from an earlier request is removed.
    services_.request.setArmID(arm ? std::optional(recording.id) : std::nullopt);
    if (arm)
        services_.request.setHoldFor(recording.id);
    select(recording);
    return recording.id;
}

// Opens `recording`, or goes back to the list when given none. The sketch is copied into
// selected_, so it doesn't follow later changes in the store. Going back when nothing is open
// emits nothing.
void LibraryController::select(const std::optional<SorvRecording>& recording)
{
    const QUuid before = selected();
    changingBusy([&] { selected_ = recording; });
    if (recording) {
        services_.defaults.setValue(kLastOpenedKey, uuidText(recording->id));
        notices_->sketchOpened(recording->id);
    }
    saveTab_->setShowWork(!selected_);
    // A new sketch replacing the open one is announced even when the ids match by chance.
    if (before != selected() || recording)
        emit selectedChanged();
}

void LibraryController::closeRecording()
{
    select(std::nullopt);
}

void LibraryController::exitSaved(const QUuid& id, const QString& label)
{
    notices_->show(id, label, QString::fromLatin1(LibraryNotice::kSaved));
}

void LibraryController::openRecording(const QUuid& id)
{
    const SorvRecording* recording = services_.store.find(id);
    if (!recording)
        return;
    perfLog("library.cardTap",
            "id=" + idPrefix(id) + " name=" + recording->name.toStdString() +
                " layers=" + std::to_string(recording->layerSnapshots.size()) +
                " lenSamples=" + std::to_string(recording->lengthSamples));
    haptic();
    preview_->stop();
    select(*recording);
}

void LibraryController::deleteRecording(const QUuid& id)
{
    preview_->stop();
    if (const SorvRecording* recording = services_.store.find(id)) {
        // A copy, because the pointer leads to the store's own entry, which the deletion is about
        // to remove.
        const SorvRecording copy = *recording;
        services_.store.deleteRecording(copy);
    }
}

void LibraryController::playPreview(const QUuid& id)
{
    const SorvRecording* recording = services_.store.find(id);
    if (!recording)
        return;
    haptic();
    preview_->toggle(id, QUrl::fromLocalFile(services_.store.wavPath(*recording)));
}

void LibraryController::beginRename(const QUuid& id)
{
    const SorvRecording* recording = services_.store.find(id);
    if (!recording)
        return;
    // The text and the cleared error are in place before renamingChanged announces the sheet.
    setEditedName(recording->name);
    setRenameError(QString());
    setRenaming(*recording);
}

void LibraryController::commitRename()
{
    if (!renaming_)
        return;
    SorvRecording recording = *renaming_;
    // The sheet was opened on the sketch as it was then; a take saved meanwhile is kept.
    if (const SorvRecording* current = services_.store.find(recording.id))
        recording = *current;
    recording.name = editedName_.trimmed();
    // A failed save leaves renaming_ and the typed text alone, so the sheet stays up with the
    // reason and the name can be committed again.
    if (FileStatus saved = services_.store.save(recording); !saved) {
        setRenameError(QStringLiteral("NOT SAVED · ") + QString::fromStdString(saved.error().describe()));
        return;
    }
    setRenameError(QString());
    setRenaming(std::nullopt);
}

void LibraryController::cancelRename()
{
    setRenameError(QString());
    setRenaming(std::nullopt);
}

// Puts a copy of the sketch's WAV in the exports folder and offers it for sharing. Everything
// needed from the store is read here on the main thread, and the worker gets only values: it
// renders the WAV again if the file is gone, makes the copy and queues the outcome back. A failure
// in either step ends on the status line, a success in the share sheet.
void LibraryController::sendToVindle(const QUuid& id)
{
    const SorvRecording* recording = services_.store.find(id);
    if (!recording)
        return;
    haptic();
    const QString name = recording->displayName();
    // A render that has gone missing is made again from the tape first.
    const SketchTapeFiles files{services_.store.tapePath(id), services_.store.wavPath(*recording),
                                recording->sampleRate, recording->lengthSamples, recording->channels};
    // Handed through the worker untouched and tested only back on the main thread, as the
    // controller may be gone by then.
    QPointer<LibraryController> self(this);
    const QString folder = services_.exportsFolder;
    const std::function<bool()> vindleInstalled = services_.vindleInstalled;
    sendPool_.start(handedOver([self, folder, id, name, files, vindleInstalled] {
        QString failure;
        std::optional<QString> copy;
        if (!QFileInfo::exists(files.wavPath)) {
            const FileStatus rendered = renderWavFromTape(files);
            perfLog("export.wav.missing",
                    "id=" + idPrefix(id) + (rendered ? std::string(" rendered again from the tape")
                                                      : " and can't be rendered again: " + rendered.error().describe()));
            if (!rendered)
                failure = QStringLiteral("the WAV is missing and can't be made again: ") +
                    QString::fromStdString(rendered.error().describe());
        }
        if (failure.isEmpty())
            copy = copyToExports(folder, id, name, files.wavPath, &failure);
        // This runs on the worker, so vindleInstalled has to be callable off the main thread. It
        // is asked only once a copy exists.
        const QString note = copy && vindleInstalled && !vindleInstalled()
            ? QStringLiteral("Vindle isn't installed: save the WAV, or open it with another app.")
            : QString();
        callQueued(QCoreApplication::instance(), [self, copy, failure, note] {
            if (!self)
                return;
            // A copy that failed is said where the library's failures show.
            if (!copy)
                self->setStatusError(QStringLiteral("NOT SENT · ") + failure);
            else
                self->setExportShare(QXShareItem::make({QUrl::fromLocalFile(*copy)}), note);
        });
    }));
}

// Compares each sketch's display name with the one noted at the last change of the list, and has
// the worker remove copies made under earlier names. If "Loop" was noted and the sketch is now
// "Rain", the job gets "Rain" as the current name. A sketch seen for the first time is only noted.
void LibraryController::followRenames()
{
    QHash<QUuid, QString> names;
    for (const SorvRecording& recording : services_.store.recordings()) {
        const QString name = recording.displayName();
        names.insert(recording.id, name);
        const auto before = names_.constFind(recording.id);
        if (before == names_.constEnd() || *before == name)
            continue;
        sendPool_.start(handedOver([folder = services_.exportsFolder, id = recording.id, name] {
            removeEarlierCopies(folder, id, name);
        }));
    }
    // Replaced as a whole, which also forgets sketches that were deleted.
    names_ = std::move(names);
}

void LibraryController::dismissShare()
{
    setExportShare(std::nullopt);
}

void LibraryController::importFiles(const QList<QUrl>& files)
{
    std::vector<ImportSource> sources;
    for (const QUrl& file : files) {
        if (file.isLocalFile())
            sources.push_back(pickedFileSource(services_.store, file));
    }
    // URLs that aren't local files were left out above; if none remain, the pipeline ignores the
    // empty batch. As openSingle is false, even a single import ends in a notice and the list
    // stays in view.
    importer_->startImport(std::move(sources), false);
}

void LibraryController::fileImportFailed(const QString& error)
{
    setStatusError(error);
}

void LibraryController::importCapture(const QString& path)
{
    const auto capture = captures_->find(path);
    // The pipeline would drop the batch anyway; testing here keeps the haptic from answering a tap
    // that does nothing.
    if (!capture || importer_->running())
        return;
    haptic();
    importer_->startImport({captureImportSource(services_.store, *capture)}, true);
}

void LibraryController::discardCapture(const QString& path)
{
    captures_->discard(path);
}

void LibraryController::openPulledOutSketch(const QUuid& id)
{
    // select announces even the sketch that is already open, so that case has to end here.
    if (selected_ && selected_->id == id)
        return;
    if (const SorvRecording* recording = services_.store.find(id))
        select(*recording);
}

void LibraryController::openSavedSketch(const QUuid& id)
{
    notices_->dismiss();
    openPulledOutSketch(id);
}

void LibraryController::retrySave(const QUuid& id)
{
    TakeSaver& saver = services_.store.takeSaver();
    const auto it = saver.unsaved().find(id);
    if (it == saver.unsaved().end())
        return;
    // Taken before the retry, since a take that gets saved may leave the unsaved list and `it`
    // with it.
    const QString label = it->label;
    if (saver.retry(id))
        notices_->show(id, label, QString::fromLatin1(LibraryNotice::kSaved));
}

QColor LibraryController::sketchColor(const QUuid& id, int vibeIndex) const
{
    const Palette& palette = Palette::of(vibeAtIndex(vibeIndex));
    const SorvRecording* recording = services_.store.find(id);
    // An id the store doesn't hold gets the accent of the vibe's palette.
    return toQColor(recording ? recording->displayColor(palette.waveformPalette) : palette.accent);
}

QVariant LibraryController::playheadFrac(const QUuid& id) const
{
    const auto f = preview_->playheadFraction(id);
    // Without a playhead for this sketch the value is an invalid QVariant, which QML sees as
    // undefined.
    return f ? QVariant(*f) : QVariant();
}

bool LibraryController::canSend(const QUuid& id) const
{
    const SorvRecording* recording = services_.store.find(id);
    return recording && recording->lengthSamples != 0;
}

void LibraryController::setEditedName(const QString& name)
{
    if (editedName_ == name)
        return;
    editedName_ = name;
    emit editedNameChanged();
}

void LibraryController::setRenaming(std::optional<SorvRecording> recording)
{
    // Only none after none counts as no change. Another sketch, or the same one again, is
    // announced without comparing them.
    if (!renaming_ && !recording)
        return;
    changingBusy([&] { renaming_ = std::move(recording); });
    emit renamingChanged();
}

void LibraryController::setRenameError(const QString& error)
{
    if (renameError_ == error)
        return;
    renameError_ = error;
    emit renameErrorChanged();
}

void LibraryController::setExportShare(std::optional<QXShareItem> item, const QString& note)
{
    if (!exportShare_ && !item)
        return;
    // Set ahead of the signal, so that a listener reads the note belonging to the new item.
    exportShareNote_ = note;
    changingBusy([&] { exportShare_ = std::move(item); });
    emit exportShareChanged();
}

void LibraryController::setShowHelp(bool on)
{
    if (showHelp_ == on)
        return;
    changingBusy([&] { showHelp_ = on; });
    emit presentationsChanged();
}

void LibraryController::setShowFolderPicker(bool on)
{
    if (showFolderPicker_ == on)
        return;
    changingBusy([&] { showFolderPicker_ = on; });
    emit presentationsChanged();
}

void LibraryController::setShowFileImporter(bool on)
{
    if (showFileImporter_ == on)
        return;
    changingBusy([&] { showFileImporter_ = on; });
    emit presentationsChanged();
}

void LibraryController::setTab(int tab)
{
    if (tab_ == tab)
        return;
    tab_ = tab;
    emit tabChanged();
    // A message is about the tab it came up on, so it goes when the tab changes.
    setStatusError(QString());
    if (tab == pellimarTab)
        refreshShared();
}

void LibraryController::setStatusError(const QString& error)
{
    if (statusError_ == error)
        return;
    statusError_ = error;
    emit statusErrorChanged();
}

} // namespace sorv
