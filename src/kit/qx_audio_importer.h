#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

namespace sorv {

// The audio-file picker's hand-off: the first picked file goes to `onPick`; an empty pick or a
// cancel does nothing. The QML side is a FileDialog that calls `picked`.
class QXAudioImporter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    std::function<void(const QUrl&)> onPick;

    Q_INVOKABLE void picked(const QList<QUrl>& urls)
    {
        if (!urls.isEmpty() && onPick)
            onPick(urls.first());
        if (!urls.isEmpty())
            emit pick(urls.first());
    }
    Q_INVOKABLE void cancelled() {}

signals:
    void pick(const QUrl& url);
};

} // namespace sorv
