#pragma once

// The kit's own model of a library of recordings, kept for the pieces of the family that use
// it; this app lists its sketches through SorvStore instead. An item codes to a JSON object
// with every field ("seal" only when set); decoding needs every key but "seal" and ignores
// keys it does not know. Dates are ISO 8601 with milliseconds, in UTC.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace sorv {

struct QXLibraryItem {
    QUuid id;
    QString title;
    QDateTime createdAt;
    double durationSec = 0;
    double sampleRate = 0;
    std::vector<float> waveform;
    std::vector<double> sections;
    QString wavName;
    std::optional<QString> seal;

    QJsonObject encode() const;
    // Empty when a required key is missing or holds the wrong kind of value.
    static std::optional<QXLibraryItem> decode(const QJsonObject& object);

    friend bool operator==(const QXLibraryItem&, const QXLibraryItem&) = default;
};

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
