#pragma once

// SIGTERM, SIGINT and SIGHUP as a Qt signal on the main thread, so a desktop session ending or
// a `kill` quits the app through its normal path (which waits for saves) instead of cutting a
// take's files short. One instance at a time; main thread only.

#include <QObject>

class QSocketNotifier;

namespace sorv {

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    // Emitted once per signal received; the number is the signal's.
    void received(int signalNumber);

private:
    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace sorv
