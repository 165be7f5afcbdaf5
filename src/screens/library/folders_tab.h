#pragma once

// The FOLDERS tab's linked folders: one section per linked folder with the audio files it holds,
// listed on a worker whenever the list of folders changes and every 2 s while the tab shows (a
// folder whose listing hangs is not asked again until it returns); a tap on a file imports it
// through the library's import pipeline, and a folder whose access has lapsed says so on the
// status line. Main thread only.

#include "kit/keyed_rows_model.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <functional>

namespace sorv {

class ImportPipeline;
class KitScheduler;
class QXFolderBookmarks;
class SorvStore;

class FoldersTab : public QObject {
    Q_OBJECT
    // One section per linked folder, in the order linked: {id, name, listed, files: [{path, name}]};
    // `listed` once a listing came back. A listing that changed one folder's files changes that
    // section alone.
    Q_PROPERTY(sorv::KeyedRowsModel* sections READ sectionsModel CONSTANT)
    // The tab is on screen: its folders are listed again every kRelistSeconds.
    Q_PROPERTY(bool showing READ showing WRITE setShowing NOTIFY showingChanged)
    // Where the folder picker opens: the home folder.
    Q_PROPERTY(QUrl pickerStart READ pickerStart CONSTANT)

public:
    static constexpr double kRelistSeconds = 2.0;
    static constexpr const char* kAccessExpired = "Folder access expired — re-add the folder.";
    static constexpr const char* kNoAudioFiles = "No audio files (or access expired — re-add the folder).";

    struct Services {
        QXFolderBookmarks& folders;
        SorvStore& store;
        ImportPipeline& pipeline;
        KitScheduler& scheduler;
        std::function<void(const QString&)> setError; // the status line
        std::function<void()> softImpact; // optional
    };

    explicit FoldersTab(Services services, QObject* parent = nullptr);
    ~FoldersTab() override;

    KeyedRowsModel* sectionsModel() { return &sections_; }
    const QVariantList& sections() const { return sections_.rows(); }
    bool showing() const { return showing_; }
    void setShowing(bool showing);
    QUrl pickerStart() const;

    // A tap on a file row: imports the file as a new sketch, unless an import runs or the folder's
    // listing hangs.
    Q_INVOKABLE void importFile(const QString& path, const QUuid& folder);
    // The folder picker's choice.
    Q_INVOKABLE void link(const QUrl& folder);
    Q_INVOKABLE void unlink(const QUuid& folder);

signals:
    void showingChanged();

private:
    void foldersChanged();
    void listAll();
    void listed(const QUuid& id, const QStringList& paths);
    void scheduleRelist();
    void haptic();

    Services services_;
    KeyedRowsModel sections_{QStringLiteral("id")};
    bool showing_ = false;
    std::uint64_t relist_ = 0; // the scheduled listing, 0 for none
};

} // namespace sorv
