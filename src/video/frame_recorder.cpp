/*
 * A repeating timer drives tick(), which grabs a picture and passes it to the encoder, or counts
 * the tick as skipped. start() must run first, as it starts the clock that the spacing is measured
 * on.
 */
#include "video/frame_recorder.h"

#include "video/video_stream_encoder.h"

#include <cmath>

namespace sorv {

FrameRecorder::FrameRecorder(Grab grab, VideoStreamEncoder& encoder, int framesPerSecond, double maxShare,
                             QObject* parent)
    : QObject(parent), grab_(std::move(grab)), encoder_(encoder), maxShare_(maxShare)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(int(std::lround(1000.0 / framesPerSecond)));
    connect(&timer_, &QTimer::timeout, this, &FrameRecorder::tick);
}

void FrameRecorder::start()
{
    clock_.start();
    notBeforeNs_ = 0;
    tick(); // the first picture at once
    timer_.start();
}

void FrameRecorder::stop()
{
    timer_.stop();
}

void FrameRecorder::tick()
{
    const qint64 now = clock_.nsecsElapsed();
    if (now < notBeforeNs_ || !encoder_.ready()) {
        ++skipped_;
        return;
    }
    // Read before the grab, so the picture's time doesn't include how long grabbing took.
    const double at = encoder_.elapsed();
    QImage picture = grab_();
    const qint64 took = clock_.nsecsElapsed() - now;
    grabSeconds_ += double(took) / 1e9;
    // Counted from the grab's start: at a share of 0.3, 12 ms of grabbing blocks ticks until 40 ms
    // after it began.
    notBeforeNs_ = now + qint64(double(took) / maxShare_);
    if (picture.isNull() || !encoder_.submit(std::move(picture), at)) {
        ++skipped_;
        return;
    }
    ++grabbed_;
}

} // namespace sorv
