/*
 * Keeps one row per linked folder in the sections model and fills each as the bookmark service
 * answers. A change of the folder list goes through foldersChanged, which rebuilds the rows and
 * asks for listings with listAll; the answers arrive folder by folder in listed, which updates the
 * row with the matching id. While the tab shows, a one-shot timer re-arms itself to ask again. A
 * tapped file has its folder's access checked here before it goes to the import pipeline.
 */
#include "screens/library/folders_tab.h"

#include "kit/scheduler/kit_scheduler.h"
#include "screens/library/import_pipeline.h"
#include "screens/library/qx_folder_bookmarks.h"

#include <QDir>
#include <QFileInfo>

namespace sorv {

FoldersTab::FoldersTab(Services services, QObject* parent) : QObject(parent), services_(std::move(services))
{
    // Connected before the first read below, so that no answer to it is missed.
    connect(&services_.folders, &QXFolderBookmarks::foldersChanged, this, &FoldersTab::foldersChanged);
    connect(&services_.folders, &QXFolderBookmarks::audioFilesListed, this, &FoldersTab::listed);
    foldersChanged();
}

FoldersTab::~FoldersTab()
{
    // The scheduled callback holds a bare pointer to this object and must not fire after it is
    // gone.
    services_.scheduler.cancel(relist_);
}

void FoldersTab::foldersChanged()
{
    // Sections keep their files while the same folders stay linked; a new list is read at once.
    const QVariantList& shown = sections_.rows();
    QVariantList sections;
    bool sameFolders = shown.size() == services_.folders.folders().size();
    // Rows are matched by position as well as id: with A, B, C shown and A, C, B linked, A keeps
    // its files while C and B start empty. A different number of folders starts every row empty.
    for (qsizetype i = 0; i < services_.folders.folders().size(); ++i) {
        const QXBookmarkFolder& f = services_.folders.folders()[i];
        QVariantMap section{{"id", f.id}, {"name", f.name}, {"listed", false}, {"files", QVariantList()}};
        if (sameFolders && shown[i].toMap().value("id").toUuid() == f.id)
            section = shown[i].toMap();
        else
            sameFolders = false;
        sections.append(section);
    }
    if (sameFolders)
        return;
    sections_.setRows(sections);
    listAll();
}

void FoldersTab::listAll()
{
    for (const QXBookmarkFolder& f : services_.folders.folders())
        services_.folders.requestAudioFiles(f.id);
}

void FoldersTab::listed(const QUuid& id, const QStringList& paths)
{
    QVariantList files;
    for (const QString& path : paths)
        files.append(QVariantMap{{"path", path}, {"name", QFileInfo(path).fileName()}});
    QVariantList sections = sections_.rows();
    for (QVariant& value : sections) {
        QVariantMap section = value.toMap();
        if (section.value("id").toUuid() != id)
            continue;
        // An unchanged listing leaves the model alone. The flag is tested too, since an empty
        // folder's first listing equals the empty list its row started with and must still be
        // marked as listed.
        if (section.value("listed").toBool() && section.value("files").toList() == files)
            return;
        section["listed"] = true;
        section["files"] = files;
        value = section;
        sections_.setRows(sections);
        return;
    }
}

void FoldersTab::setShowing(bool showing)
{
    if (showing_ == showing)
        return;
    showing_ = showing;
    emit showingChanged();
    services_.scheduler.cancel(relist_);
    relist_ = 0;
    if (showing_) {
        listAll();
        scheduleRelist();
    }
}

QUrl FoldersTab::pickerStart() const
{
    return QUrl::fromLocalFile(QDir::homePath());
}

void FoldersTab::scheduleRelist()
{
    relist_ = services_.scheduler.schedule(kRelistSeconds, [this] {
        relist_ = 0;
        listAll();
        scheduleRelist();
    });
}

void FoldersTab::haptic()
{
    if (services_.softImpact)
        services_.softImpact();
}

void FoldersTab::importFile(const QString& path, const QUuid& folder)
{
    if (services_.pipeline.running())
        return;
    haptic();
    const auto& folders = services_.folders.folders();
    const auto it =
        std::find_if(folders.begin(), folders.end(), [&](const QXBookmarkFolder& f) { return f.id == folder; });
    // A folder whose listing hangs (a network mount) would hang this thread too.
    if (it != folders.end() && services_.folders.listingStalled(it->path))
        return;
    // A folder that is no longer linked is reported like one whose access has lapsed.
    if (it == folders.end() || !resolveFolderBookmark(it->bookmark)) {
        services_.setError(QString::fromUtf8(kAccessExpired));
        return;
    }
    services_.pipeline.startImport({fileImportSource(services_.store, path)}, false);
}

void FoldersTab::link(const QUrl& folder)
{
    if (folder.isLocalFile())
        services_.folders.add(folder.toLocalFile());
}

void FoldersTab::unlink(const QUuid& folder)
{
    haptic();
    services_.folders.remove(folder);
}

} // namespace sorv
