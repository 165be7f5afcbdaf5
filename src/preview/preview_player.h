#pragma once

// The list preview: plays one item's file at a time and publishes which item plays, where it is,
// how long it is and how far it got as a fraction (24 times a second while it plays). A second
// toggle of the playing item stops it; another item replaces it without an idle step in between.
// A start the output refuses leaves the player idle, so a row never shows a preview that isn't
// playing. The end of a file stops the preview one turn later, and only the preview that ended:
// a newer one started in that turn keeps playing. Main thread only.

#include <QObject>
#include <QUrl>
#include <QUuid>

#include <cstdint>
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

class PreviewPlayer : public QObject {
    Q_OBJECT
    // Null while idle.
    Q_PROPERTY(QUuid nowPlaying READ nowPlaying NOTIFY nowPlayingChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    // currentTime / duration within [0, 1]; 0 while idle or while the length is unknown.
    Q_PROPERTY(double progress READ progress NOTIFY currentTimeChanged)

public:
    static constexpr double kTickSeconds = 1.0 / 24.0;

    PreviewPlayer(PreviewStarter starter, KitScheduler& scheduler, QObject* parent = nullptr);
    ~PreviewPlayer() override;

    QUuid nowPlaying() const { return nowPlaying_; }
    double currentTime() const { return currentTime_; }
    double duration() const { return duration_; }
    double progress() const { return playheadFraction(nowPlaying_).value_or(0); }
    bool playing() const { return !nowPlaying_.isNull(); }
    // currentTime / duration within [0, 1] while `id` plays and its length is known; empty otherwise.
    std::optional<double> playheadFraction(const QUuid& id) const;

    // Starts `file` as item `id` in place of what plays; false (and idle) when the start was refused.
    Q_INVOKABLE bool play(const QUuid& id, const QUrl& file);
    // Stops `id` when it plays, else plays it.
    Q_INVOKABLE void toggle(const QUuid& id, const QUrl& file);
    // Back to idle; harmless while idle (publishes the idle values again).
    Q_INVOKABLE void stop();

signals:
    void nowPlayingChanged();
    void currentTimeChanged();
    void durationChanged();

private:
    void startTicker();
    void tick(std::uint64_t generation);
    void ended(std::uint64_t generation);
    void publish(const QUuid& id, double time, double duration);

    PreviewStarter starter_;
    KitScheduler& scheduler_;
    std::unique_ptr<PreviewOutput> output_;
    std::optional<quint64> ticker_;
    // Counts starts, so an end noticed for one preview never stops the next.
    std::uint64_t generation_ = 0;
    QUuid nowPlaying_;
    double currentTime_ = 0;
    double duration_ = 0;
};

} // namespace sorv
