#pragma once

// What the recording screen shows about the audio: down (with why), idle, running, retrying, or
// waiting for an audio server (none answers; the engine starts by itself when one does).

#include <QMetaType>
#include <QObject>
#include <QString>

#include <cstdint>

namespace sorv {

class HealthNames {
    Q_GADGET
public:
    // starved: the server runs on but the stream renders nothing (a server too slow to serve
    // it); the engine tries again by itself. renderHung: a render never came back from the
    // callback (a plug-in that hangs); the engine stays down until the app starts again.
    enum class StartFailure : std::uint8_t { busy, failed, serverGone, starved, renderHung };
    Q_ENUM(StartFailure)
};
using StartFailure = HealthNames::StartFailure;

// "busy", "failed", "serverGone", "starved" or "renderHung", as log details spell it.
QString startFailureName(StartFailure failure);

class Health {
    Q_GADGET
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(StartFailure failure READ failure CONSTANT)
public:
    enum class Kind : std::uint8_t { down, idle, running, retrying, waitingForServer };
    Q_ENUM(Kind)

    constexpr Health() = default;
    static constexpr Health idle() { return Health(Kind::idle, StartFailure::failed); }
    static constexpr Health running() { return Health(Kind::running, StartFailure::failed); }
    static constexpr Health retrying() { return Health(Kind::retrying, StartFailure::failed); }
    static constexpr Health waitingForServer() { return Health(Kind::waitingForServer, StartFailure::failed); }
    static constexpr Health down(StartFailure why) { return Health(Kind::down, why); }

    constexpr Kind kind() const { return kind_; }
    // Meaningful only for down.
    constexpr StartFailure failure() const { return failure_; }
    constexpr bool isDown() const { return kind_ == Kind::down; }

    // Equality compares the case and, for down, the failure.
    friend constexpr bool operator==(const Health& a, const Health& b)
    {
        return a.kind_ == b.kind_ && (a.kind_ != Kind::down || a.failure_ == b.failure_);
    }

    // "idle", "running", "retrying", "waitingForServer", "down(busy)", "down(failed)",
    // "down(serverGone)", "down(starved)", "down(renderHung)".
    QString text() const;

private:
    constexpr Health(Kind kind, StartFailure failure) : kind_(kind), failure_(failure) {}
    Kind kind_ = Kind::idle;
    StartFailure failure_ = StartFailure::failed;
};

} // namespace sorv

Q_DECLARE_METATYPE(sorv::Health)
