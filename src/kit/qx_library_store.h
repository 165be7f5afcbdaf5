#pragma once

// The kit's library of recordings: the items of one app's folder, as the family's pieces that use
// the kit's model list them. This app makes none (it lists its sketches through SorvStore); the
// type is kept beside QXLibraryItem for those pieces. Main thread only.

#include "kit/library_item.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace sorv {

class QXLibraryStore : public QObject {
    Q_OBJECT
public:
    QXLibraryStore(QString appName, QUrl dir, QObject* parent = nullptr)
        : QObject(parent), appName_(std::move(appName)), dir_(std::move(dir))
    {}
    const QString& appName() const { return appName_; }
    const QUrl& dir() const { return dir_; }
    const QList<QXLibraryItem>& items() const { return items_; }
    void setItems(QList<QXLibraryItem> items)
    {
        if (items_ == items)
            return;
        items_ = std::move(items);
        emit itemsChanged();
    }

signals:
    void itemsChanged();

private:
    const QString appName_;
    const QUrl dir_;
    QList<QXLibraryItem> items_;
};

} // namespace sorv
