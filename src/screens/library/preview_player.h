#pragma once

// The library's list preview: one file at a time through the kit's output-only preview stream,
// publishing which sketch plays, where it is and how long it is (24 times a second while it
// plays). A second toggle of the playing item stops it; another item replaces it without an
// idle step in between. The end of a file stops the preview one turn later, and only the
// preview that ended: a newer one started in that turn keeps playing. Main thread only.

#include "kit/preview_player.h"

#include <QObject>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <optional>

namespace sorv {

class KitScheduler;

class PreviewPlayer : public QObject {
    Q_OBJECT
    // Null while idle.
    Q_PROPERTY(QUuid nowPlaying READ nowPlaying NOTIFY nowPlayingChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)

public:
    static constexpr double kTickSeconds = 1.0 / 24.0;

    PreviewPlayer(PreviewStarter starter, KitScheduler& scheduler, QObject* parent = nullptr);
    ~PreviewPlayer() override;

    QUuid nowPlaying() const { return nowPlaying_; }
    double currentTime() const { return currentTime_; }
    double duration() const { return duration_; }
    bool playing() const { return !nowPlaying_.isNull(); }
    // min(currentTime / duration, 1) while `id` plays and its length is known; empty otherwise.
    std::optional<double> playheadFraction(const QUuid& id) const;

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
