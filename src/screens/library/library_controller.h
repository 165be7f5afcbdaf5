#pragma once

// The library screen's state and actions: which sketch is open on the recording screen, which
// sheet covers the list, the row actions (open, preview, rename, send, delete), the first
// appearance that reopens the last sketch, and the start-recording request it takes up. It owns
// the list preview, the notices, the linked folders and the list model the views bind to.
//
// What reaches beyond the library comes in through `Services`. A save that fails is shown
// (the rename sheet's error line, the status row), never dropped. Main thread only.

#include "kit/qx_share_sheet_model.h"
#include "preview/preview_player.h"
#include "store/model/sorv_recording.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QAbstractItemModel;
class QSettings;

namespace sorv {

class CaptureList;
class FamilyTab;
class FoldersTab;
class ImportPickerPlace;
class ImportPipeline;
class KitScheduler;
class LibraryNotices;
class PreviewPlayer;
class QXFolderBookmarks;
class SorvRecordRequest;
class SorvStore;
class SorvStoreListModel;
class TakeSavePulloutModel;

class LibraryController : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("preview/preview_player.h")
    Q_MOC_INCLUDE("screens/library/library_notices.h")
    Q_MOC_INCLUDE("screens/library/qx_folder_bookmarks.h")
    Q_MOC_INCLUDE("store/save_status/take_save_pullout_model.h")
    Q_MOC_INCLUDE("screens/library/import_pipeline.h")
    Q_MOC_INCLUDE("screens/library/capture_list.h")
    Q_MOC_INCLUDE("screens/library/folders_tab.h")
    Q_MOC_INCLUDE("screens/library/family_tab.h")
    Q_MOC_INCLUDE(<QAbstractItemModel>)
    Q_PROPERTY(QAbstractItemModel* sketches READ sketches CONSTANT)
    Q_PROPERTY(sorv::PreviewPlayer* preview READ preview CONSTANT)
    Q_PROPERTY(sorv::LibraryNotices* notices READ notices CONSTANT)
    Q_PROPERTY(sorv::QXFolderBookmarks* folders READ folders CONSTANT)
    Q_PROPERTY(sorv::TakeSavePulloutModel* saveTab READ saveTab CONSTANT)
    Q_PROPERTY(sorv::ImportPipeline* importer READ importer CONSTANT)
    Q_PROPERTY(sorv::CaptureList* captures READ captures CONSTANT)
    Q_PROPERTY(sorv::FoldersTab* linkedFolders READ linkedFolders CONSTANT)
    // Where the import picker opens, and the folder typed into its path field.
    Q_PROPERTY(sorv::ImportPickerPlace* importPlace READ importPlace CONSTANT)
    Q_PROPERTY(sorv::FamilyTab* familyTab READ familyTab CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Null while the list shows.
    Q_PROPERTY(QUuid selected READ selected NOTIFY selectedChanged)
    // The same as text (upper-case, as the list's ids), empty for none.
    Q_PROPERTY(QString selectedID READ selectedID NOTIFY selectedChanged)
    Q_PROPERTY(QUuid renaming READ renaming NOTIFY renamingChanged)
    Q_PROPERTY(bool renameOpen READ renameOpen NOTIFY renamingChanged)
    // The id of the sketch the preview plays, as the list's ids; empty while idle.
    Q_PROPERTY(QString previewID READ previewID NOTIFY previewIDChanged)
    Q_PROPERTY(QString editedName READ editedName WRITE setEditedName NOTIFY editedNameChanged)
    Q_PROPERTY(QString renameError READ renameError NOTIFY renameErrorChanged)
    Q_PROPERTY(bool showHelp READ showHelp WRITE setShowHelp NOTIFY presentationsChanged)
    Q_PROPERTY(bool showFolderPicker READ showFolderPicker WRITE setShowFolderPicker NOTIFY presentationsChanged)
    Q_PROPERTY(bool showFileImporter READ showFileImporter WRITE setShowFileImporter NOTIFY presentationsChanged)
    // The share sheet's files; empty while it is down.
    Q_PROPERTY(QList<QUrl> exportShare READ exportShareUrls NOTIFY exportShareChanged)
    // Why the sheet offers them instead of Vindle taking them (Vindle isn't installed); empty otherwise.
    Q_PROPERTY(QString exportShareNote READ exportShareNote NOTIFY exportShareChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
    // 0 collections, 1 family, 2 folders.
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    // The status row's line: the last failure to report, empty when none.
    Q_PROPERTY(QString statusError READ statusError NOTIFY statusErrorChanged)
    // The family group resolved; without it the family tab shows its unavailable state.
    Q_PROPERTY(bool familyAvailable READ familyAvailable CONSTANT)
    // The store's list is in: until then the list is not known to be empty.
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)

public:
    enum Tab { collectionsTab = 0, pellimarTab = 1, foldersTab = 2 };
    Q_ENUM(Tab)

    static constexpr const char* kLastOpenedKey = "sorv.lastOpenedID";
    static constexpr const char* kFolderBookmarksKey = "sorv.folderBookmarks";

    struct Services {
        SorvStore& store;
        SorvRecordRequest& request;
        QSettings& defaults;
        KitScheduler& scheduler;
        PreviewStarter previewStarter;
        QString exportsFolder;
        std::function<void()> softImpact; // the soft haptic; optional
        // Whether the sibling app Vindle is installed; called off the main thread. Optional.
        std::function<bool()> vindleInstalled;
    };

    explicit LibraryController(Services services, QObject* parent = nullptr);
    ~LibraryController() override;

    QAbstractItemModel* sketches() const;
    // What it reaches beyond itself, as the composition root wired it.
    const Services& services() const { return services_; }
    PreviewPlayer* preview() const { return preview_.get(); }
    LibraryNotices* notices() const { return notices_.get(); }
    QXFolderBookmarks* folders() const { return folders_.get(); }
    TakeSavePulloutModel* saveTab() const { return saveTab_.get(); }
    // Every import goes through this one pipeline (its error line is `statusError`).
    ImportPipeline* importer() const { return importer_.get(); }
    CaptureList* captures() const { return captures_.get(); }
    FoldersTab* linkedFolders() const { return foldersTab_.get(); }
    ImportPickerPlace* importPlace() const { return importPlace_.get(); }
    FamilyTab* familyTab() const { return familyTab_.get(); }
    int count() const;

    QUuid selected() const { return selected_ ? selected_->id : QUuid(); }
    const std::optional<SorvRecording>& selectedRecording() const { return selected_; }
    QString selectedID() const;
    QUuid renaming() const { return renaming_ ? renaming_->id : QUuid(); }
    bool renameOpen() const { return renaming_.has_value(); }
    QString previewID() const;
    QString editedName() const { return editedName_; }
    void setEditedName(const QString& name);
    QString renameError() const { return renameError_; }
    bool showHelp() const { return showHelp_; }
    void setShowHelp(bool on);
    bool showFolderPicker() const { return showFolderPicker_; }
    void setShowFolderPicker(bool on);
    bool showFileImporter() const { return showFileImporter_; }
    void setShowFileImporter(bool on);
    const std::optional<QXShareItem>& exportShare() const { return exportShare_; }
    QList<QUrl> exportShareUrls() const { return exportShare_ ? exportShare_->urls : QList<QUrl>(); }
    QString exportShareNote() const { return exportShare_ ? exportShareNote_ : QString(); }
    bool isBusy() const;
    int tab() const { return tab_; }
    void setTab(int tab);
    QString statusError() const { return statusError_; }
    bool didAutoNavigate() const { return didAutoNavigate_; }
    bool familyAvailable() const;
    bool isLoaded() const;

    // Each time the list comes into view: refreshes the family registry, takes up a pending
    // start-recording request, and on the first appearance of a launch reopens the last sketch
    // (else the newest, else a new one) once the store's list is in, unless the user is busy with
    // something else by then.
    Q_INVOKABLE void appear();
    // Nothing unless a request is pending: closes every sheet, stops the preview and opens a new
    // sketch armed for recording.
    Q_INVOKABLE void consumeRecordIntent();
    // A new empty sketch, saved and opened; `arm` asks the recording screen to start a take.
    Q_INVOKABLE QUuid createRecording(bool arm = false);
    // The recording screen was left: the list shows again.
    Q_INVOKABLE void closeRecording();
    // The recording screen's report of a visit that made a take.
    Q_INVOKABLE void exitSaved(const QUuid& id, const QString& label);

    Q_INVOKABLE void openRecording(const QUuid& id);
    Q_INVOKABLE void deleteRecording(const QUuid& id);
    Q_INVOKABLE void playPreview(const QUuid& id);
    Q_INVOKABLE void beginRename(const QUuid& id);
    // Saves the trimmed name; on failure the sheet stays up with the reason.
    Q_INVOKABLE void commitRename();
    Q_INVOKABLE void cancelRename();
    Q_INVOKABLE void sendToVindle(const QUuid& id);
    Q_INVOKABLE void dismissShare();

    // The file importer's picked files, in its order; its failure's text.
    Q_INVOKABLE void importFiles(const QList<QUrl>& files);
    Q_INVOKABLE void fileImportFailed(const QString& error);
    // A captures row's tap and its "Discard".
    Q_INVOKABLE void importCapture(const QString& path);
    Q_INVOKABLE void discardCapture(const QString& path);

    // The pull-out tabs' callbacks.
    Q_INVOKABLE void openPulledOutSketch(const QUuid& id);
    Q_INVOKABLE void openSavedSketch(const QUuid& id);
    Q_INVOKABLE void retrySave(const QUuid& id);

    // The row's colour (picked, else from the palette of the vibe at vibeIndex; its accent for an
    // unknown id) and playhead.
    Q_INVOKABLE QColor sketchColor(const QUuid& id, int vibeIndex) const;
    Q_INVOKABLE QVariant playheadFrac(const QUuid& id) const;
    Q_INVOKABLE bool canSend(const QUuid& id) const;

    // Waits for sends still copying (tests).
    void waitForSends() { sendPool_.waitForDone(); }

signals:
    void countChanged();
    void selectedChanged();
    void previewIDChanged();
    void renamingChanged();
    void editedNameChanged();
    void renameErrorChanged();
    void presentationsChanged();
    void exportShareChanged();
    void busyChanged();
    void tabChanged();
    void statusErrorChanged();
    void loadedChanged();

private:
    // The first appearance's reopening of the last sketch.
    void reopenLast();
    void select(const std::optional<SorvRecording>& recording);
    void setRenaming(std::optional<SorvRecording> recording);
    void setRenameError(const QString& error);
    // A sketch renamed anywhere loses its Exports copy under the old name (on the send thread).
    void followRenames();
    void setExportShare(std::optional<QXShareItem> item, const QString& note = {});
    void setStatusError(const QString& error);
    // Puts "THE LIBRARY CAN'T BE SAVED" with the folder and the reason on the status line while
    // the store can't be written; false (and nothing said) while it can.
    bool sayIfUnwritable();
    void refreshShared();
    void haptic();
    // Runs `change`, then announces busy when it moved.
    template <typename Change>
    void changingBusy(Change&& change);

    Services services_;
    std::unique_ptr<SorvStoreListModel> list_;
    std::unique_ptr<PreviewPlayer> preview_;
    std::unique_ptr<LibraryNotices> notices_;
    std::unique_ptr<QXFolderBookmarks> folders_;
    std::unique_ptr<TakeSavePulloutModel> saveTab_;
    std::unique_ptr<CaptureList> captures_;
    std::unique_ptr<ImportPipeline> importer_;
    std::unique_ptr<FoldersTab> foldersTab_;
    std::unique_ptr<ImportPickerPlace> importPlace_;
    std::unique_ptr<FamilyTab> familyTab_;
    std::optional<SorvRecording> selected_;
    std::optional<SorvRecording> renaming_;
    QString editedName_;
    QString renameError_;
    bool showHelp_ = false;
    bool showFolderPicker_ = false;
    bool showFileImporter_ = false;
    std::optional<QXShareItem> exportShare_;
    QString exportShareNote_;
    int tab_ = collectionsTab;
    QString statusError_;
    bool didAutoNavigate_ = false;
    bool reopenOwed_ = false;
    bool toldSettingsRefusal_ = false;
    QThreadPool sendPool_;
    // Each sketch's name as last seen, to hear of renames (wherever they were made).
    QHash<QUuid, QString> names_;
};

} // namespace sorv
