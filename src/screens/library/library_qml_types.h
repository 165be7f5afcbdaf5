#pragma once

// The library's types as the module "Sorv.Library" shows them to QML: the controller as the
// singleton Library, handed in by provideLibraryToQml (the app's one instance; tests and benchmarks
// bring one per run), the objects it hands out (PreviewPlayer, LibraryNotices, QXFolderBookmarks,
// TakeSavePulloutModel, ImportPipeline, CaptureList, FoldersTab, FamilyTab, ImportPickerPlace), and what QML creates:
// the drawn QXWaveThumb, FileSelection, RowKeys and AudioFolderModel.

#include "platform/qml/qml_singleton.h"
#include "preview/preview_player.h"
#include "screens/library/audio_folder_model.h"
#include "screens/library/capture_list.h"
#include "screens/library/family_tab.h"
#include "screens/library/file_selection.h"
#include "screens/library/folders_tab.h"
#include "screens/library/import_picker_place.h"
#include "screens/library/import_pipeline.h"
#include "screens/library/library_controller.h"
#include "screens/library/library_notices.h"
#include "screens/library/qx_folder_bookmarks.h"
#include "screens/library/row_keys.h"
#include "screens/library/wave_thumb_item.h"
#include "store/save_status/take_save_pullout_model.h"

#include <QtQml/qqml.h>

namespace sorv {

struct LibraryControllerQml {
    Q_GADGET
    QML_FOREIGN(sorv::LibraryController)
    QML_NAMED_ELEMENT(Library)
    QML_SINGLETON
public:
    static LibraryController* create(QQmlEngine* qml, QJSEngine* js) { return QmlSingleton<LibraryController>::create(qml, js); }
};

struct PreviewPlayerQml {
    Q_GADGET
    QML_FOREIGN(sorv::PreviewPlayer)
    QML_NAMED_ELEMENT(PreviewPlayer)
    QML_UNCREATABLE("handed out by Library")
};

struct LibraryNoticesQml {
    Q_GADGET
    QML_FOREIGN(sorv::LibraryNotices)
    QML_NAMED_ELEMENT(LibraryNotices)
    QML_UNCREATABLE("handed out by Library")
};

struct QXFolderBookmarksQml {
    Q_GADGET
    QML_FOREIGN(sorv::QXFolderBookmarks)
    QML_NAMED_ELEMENT(QXFolderBookmarks)
    QML_UNCREATABLE("handed out by Library")
};

struct TakeSavePulloutModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::TakeSavePulloutModel)
    QML_NAMED_ELEMENT(TakeSavePulloutModel)
    QML_UNCREATABLE("handed out by Library")
};

struct ImportPipelineQml {
    Q_GADGET
    QML_FOREIGN(sorv::ImportPipeline)
    QML_NAMED_ELEMENT(ImportPipeline)
    QML_UNCREATABLE("handed out by Library")
};

struct CaptureListQml {
    Q_GADGET
    QML_FOREIGN(sorv::CaptureList)
    QML_NAMED_ELEMENT(CaptureList)
    QML_UNCREATABLE("handed out by Library")
};

struct FoldersTabQml {
    Q_GADGET
    QML_FOREIGN(sorv::FoldersTab)
    QML_NAMED_ELEMENT(FoldersTab)
    QML_UNCREATABLE("handed out by Library")
};

struct ImportPickerPlaceQml {
    Q_GADGET
    QML_FOREIGN(sorv::ImportPickerPlace)
    QML_NAMED_ELEMENT(ImportPickerPlace)
    QML_UNCREATABLE("handed out by Library")
};

struct FamilyTabQml {
    Q_GADGET
    QML_FOREIGN(sorv::FamilyTab)
    QML_NAMED_ELEMENT(FamilyTab)
    QML_UNCREATABLE("handed out by Library")
};

struct WaveThumbItemQml {
    Q_GADGET
    QML_FOREIGN(sorv::WaveThumbItem)
    QML_NAMED_ELEMENT(QXWaveThumb)
};

struct FileSelectionQml {
    Q_GADGET
    QML_FOREIGN(sorv::FileSelection)
    QML_NAMED_ELEMENT(FileSelection)
};

struct RowKeysQml {
    Q_GADGET
    QML_FOREIGN(sorv::RowKeys)
    QML_NAMED_ELEMENT(RowKeys)
};

struct AudioFolderModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::AudioFolderModel)
    QML_NAMED_ELEMENT(AudioFolderModel)
};

// Hands the library's controller to QML: engines that read Library from now on get it. Main thread;
// it must outlive the engines that read it.
void provideLibraryToQml(LibraryController& library);

} // namespace sorv
