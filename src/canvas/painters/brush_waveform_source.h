#pragma once

// What BrushWaveformView draws, read by the view on each of its frames (after its frame tick,
// so simulations stepped on the tick show in the same frame). Any QObject can be the view's
// `source`: it implements this and declares Q_INTERFACES(sorv::BrushWaveformSource). Main
// thread only; the view copies the state, so the source may change it right after.
//
// A source whose picture can stand still says so through moving(), and declares a signal
// `framesWanted()` that it emits whenever something it shows changes or starts to move: the
// view's timeline sleeps after a frame at which the source is not moving, and wakes on that
// signal.

#include "canvas/painters/brush_waveform_state.h"

#include <QObject>

namespace sorv {

class BrushWaveformSource {
public:
    virtual ~BrushWaveformSource() = default;
    // The size and display scale come from the view; the source's values are ignored.
    virtual const BrushWaveformState& brushWaveformState() const = 0;
    // False when the next frame, at any later date, would show the same picture as the last one
    // until the source emits framesWanted(): nothing moves by itself.
    virtual bool moving() const { return true; }
};

} // namespace sorv

Q_DECLARE_INTERFACE(sorv::BrushWaveformSource, "sorv.BrushWaveformSource/1.0")
