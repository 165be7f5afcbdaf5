#pragma once

// The kit's list preview: plays one item's file at a time and publishes which item plays and
// how far it got (24 times a second). A start the output refuses leaves the player idle, so a
// row never shows a preview that isn't playing. Main thread only.

#include <QObject>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace sorv {

class KitScheduler;

// One preview playing; destroying it stops the sound.
class PreviewOutput {
public:
    virtual ~PreviewOutput() = default;
    virtual double position() const = 0; // seconds
    virtual double duration() const = 0; // seconds
    virtual bool finished() const = 0;
};

// Starts a preview of a file; null when the file can't be read or no output opens.
using PreviewStarter = std::function<std::unique_ptr<PreviewOutput>(const QUrl& file)>;

class QXPreviewPlayer : public QObject {
    Q_OBJECT
    // Null while idle.
    Q_PROPERTY(QUuid playingID READ playingID NOTIFY playingIDChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    static constexpr double kTickSeconds = 1.0 / 24.0;

    QXPreviewPlayer(PreviewStarter starter, KitScheduler& scheduler, QObject* parent = nullptr);
    ~QXPreviewPlayer() override;

    QUuid playingID() const { return playingID_; }
    double progress() const { return progress_; }

    // Stops what plays, then starts `file` as item `id`; false when the start was refused.
    Q_INVOKABLE bool play(const QUuid& id, const QUrl& file);
    // Back to idle; fine to call while idle (it publishes the idle values again).
    Q_INVOKABLE void stop();

signals:
    void playingIDChanged();
    void progressChanged();

private:
    void tick();

    PreviewStarter starter_;
    KitScheduler& scheduler_;
    std::unique_ptr<PreviewOutput> player_;
    std::optional<quint64> ticker_;
    QUuid playingID_;
    double progress_ = 0;
};

} // namespace sorv
