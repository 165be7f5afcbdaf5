#pragma once

// Scrub and inertia as the finger drives them: the finger moves a target through the tape that the
// render core's head follows; let go after a flick, the head glides on by itself and slows to a
// stop. While either lasts the playhead shows the scrubbing head, and afterwards where it came to
// rest.
//
// Threads: main thread only; what the render thread does with the target comes back through the
// render core's atomics.

#include <QObject>

namespace sorv {

class EngineRenderCore;
class EngineTransport;
class EngineUITimer;

class EngineScrub final : public QObject {
    Q_OBJECT
public:
    EngineScrub(EngineRenderCore& core, EngineTransport& transport, EngineUITimer& uiTimer, QObject* parent = nullptr);

    bool isScrubbing() const { return isScrubbing_; }
    bool isInertiaActive() const { return isInertiaActive_; }
    // `fingerFrac`: the finger across the canvas (0 to 1); `rateScale`: the most the head may
    // move per frame, by how far the finger is from the canvas's line.
    void begin(double fingerFrac, double rateScale);
    void update(double fingerFrac, double rateScale);
    // `resume`: playback that the scrub paused goes on.
    void end(bool resume);

    // Each UI tick: the playhead shows the scrubbing or gliding head, and after either ended where
    // the head came to rest; false when the transport's own head has it.
    bool movePlayhead();
    // After each drain of the hand-offs: a glide the render thread ended is over here too.
    void followGlide();
    // Neither the finger nor a glide moves the head, nor has one just ended.
    bool still() const { return !isScrubbing_ && !isInertiaActive_ && !wasInScrubOrInertia_; }

signals:
    void isScrubbingChanged();
    void isInertiaActiveChanged();

private:
    void setScrubbing(bool scrubbing);
    void setInertia(bool active);

    EngineRenderCore& core_;
    EngineTransport& transport_;
    EngineUITimer& uiTimer_;

    bool isScrubbing_ = false;
    bool isInertiaActive_ = false;
    double lastFingerFrac_ = 0;
    double target_ = 0;
    bool wasPlayingBeforeScrub_ = false;
    bool wasInScrubOrInertia_ = false;
};

} // namespace sorv
