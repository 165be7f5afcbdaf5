#include "screens/library/library_qml_types.h"

#include "screens/library/audio_folder_model.h"
#include "screens/library/capture_list.h"
#include "screens/library/family_tab.h"
#include "screens/library/file_selection.h"
#include "screens/library/folder_bookmarks.h"
#include "screens/library/folders_tab.h"
#include "screens/library/import_pipeline.h"
#include "screens/library/library_controller.h"
#include "screens/library/library_notices.h"
#include "kit/preview_player.h"
#include "screens/library/wave_thumb_item.h"
#include "store/take_save_views.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>

namespace sorv {

void registerLibraryQmlTypes(std::function<LibraryController*()> controller)
{
    constexpr const char* uri = "Sorv.Library";
    // A singleton type over the one instance: several engines (tests, previews) may read it.
    qmlRegisterSingletonType<LibraryController>(uri, 1, 0, "Library", [controller](QQmlEngine*, QJSEngine*) {
        LibraryController* library = controller();
        QQmlEngine::setObjectOwnership(library, QQmlEngine::CppOwnership);
        return library;
    });
    const QString owned = QStringLiteral("handed out by Library");
    qmlRegisterUncreatableType<PreviewPlayer>(uri, 1, 0, "PreviewPlayer", owned);
    qmlRegisterUncreatableType<LibraryNotices>(uri, 1, 0, "LibraryNotices", owned);
    qmlRegisterUncreatableType<QXFolderBookmarks>(uri, 1, 0, "QXFolderBookmarks", owned);
    qmlRegisterUncreatableType<TakeSavePulloutModel>(uri, 1, 0, "TakeSavePulloutModel", owned);
    qmlRegisterUncreatableType<ImportPipeline>(uri, 1, 0, "ImportPipeline", owned);
    qmlRegisterUncreatableType<CaptureList>(uri, 1, 0, "CaptureList", owned);
    qmlRegisterUncreatableType<FoldersTab>(uri, 1, 0, "FoldersTab", owned);
    qmlRegisterUncreatableType<FamilyTab>(uri, 1, 0, "FamilyTab", owned);
    qmlRegisterType<WaveThumbItem>(uri, 1, 0, "QXWaveThumb");
    qmlRegisterType<FileSelection>(uri, 1, 0, "FileSelection");
    qmlRegisterType<AudioFolderModel>(uri, 1, 0, "AudioFolderModel");
}

} // namespace sorv
