#pragma once

// Grabs our own window about 30 times a second for the screen video and hands each picture to
// the encoder. A picture is grabbed only when the encoder can take it (the tick is skipped
// otherwise), and grabbing is spaced so that it takes at most a set share (30 %) of the GUI
// thread: a grab that took 20 ms waits at least 67 ms before the next.
//
// Threads: GUI thread only (grabbing a window renders it there).

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <functional>

namespace sorv {

class VideoStreamEncoder;

class FrameRecorder : public QObject {
    Q_OBJECT

public:
    using Grab = std::function<QImage()>;

    FrameRecorder(Grab grab, VideoStreamEncoder& encoder, int framesPerSecond = 30, double maxShare = 0.3,
                  QObject* parent = nullptr);

    void start();
    void stop();

    int grabbed() const { return grabbed_; }
    // Ticks that took no picture: the encoder was busy or the grabbing was being spaced out.
    int skipped() const { return skipped_; }
    // Time spent grabbing, in seconds.
    double grabSeconds() const { return grabSeconds_; }

private:
    void tick();

    Grab grab_;
    VideoStreamEncoder& encoder_;
    double maxShare_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 notBeforeNs_ = 0;
    int grabbed_ = 0;
    int skipped_ = 0;
    double grabSeconds_ = 0;
};

} // namespace sorv
