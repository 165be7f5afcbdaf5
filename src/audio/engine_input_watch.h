#pragma once

// Whether the input the user picked is there: on a device that lists its inputs as they come and
// go (JACK, where the input is another program's outputs), a picked input whose program is gone
// leaves the stream's input fed by nothing of the user's choosing, and a take would record
// silence. The watch looks again whenever the device's route changed (a burst of changes is
// looked at once), and says so: `missing()` names the picked input while it is gone, and
// "engine.input.gone" / "engine.input.back" are logged as it goes and comes back.
//
// Threads: main thread only.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace sorv {

class EngineInputWatch final : public QObject {
    Q_OBJECT
public:
    // The picked input's name while the device lists its inputs and the pick is not among them;
    // none otherwise. Read at each look.
    using Look = std::function<std::optional<QString>()>;

    explicit EngineInputWatch(Look look, QObject* parent = nullptr);

    // The picked input's name while it is gone, else "".
    const QString& missing() const { return missing_; }
    // Looks again shortly (the route changed, the engine came up, another input was picked).
    void lookSoon();
    // Looks now.
    void look();

signals:
    void missingChanged();

private:
    // Long enough to take a burst of port changes (a program registering its ports) as one.
    static constexpr int kSettleMs = 100;

    Look look_;
    QString missing_;
    QTimer settle_;
};

} // namespace sorv
