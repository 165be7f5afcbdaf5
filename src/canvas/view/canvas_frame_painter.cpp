#include "canvas/view/canvas_frame_painter.h"

#include "canvas/painters/calm_layer_cache.h"
#include "canvas/painters/strip_paint.h"
#include "canvas/view/simulation_copies.h"

#include <utility>

namespace sorv {

CanvasFramePainter::CanvasFramePainter(QThreadPool& pool, std::function<void()> finished)
    : pool_(pool), frame_(std::make_unique<MainStripFrame>()), copies_(std::make_unique<SimulationCopies>()),
      calmCache_(std::make_unique<CalmLayerCache>()), worker_(std::move(finished))
{}

// The worker, the last member, waits for the frame in flight before the rest goes.
CanvasFramePainter::~CanvasFramePainter() = default;

void CanvasFramePainter::start(const BrushWaveformState& state, double now, QSize pixels, qreal dpr,
                               const QColor& under)
{
    finish();
    if (pixels.isEmpty())
        return;
    // Assigned, not built anew: the layers' memory is kept from frame to frame.
    state_ = state;
    date_ = now;
    under_ = under;
    if (back_.size() != pixels)
        back_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    back_.setDevicePixelRatio(dpr);
    // The leaf-pop bookkeeping on the owner's engine, then the frame reads copies only.
    frame_->prepare(state_, now, dpr, pool_);
    copies_->take(state_);
    frame_->readLeafJuice(state_.leafJuice);
    worker_.start([this] { frame_->paint(back_, pool_, calmCache_.get(), true, under_); });
}

void CanvasFramePainter::finish()
{
    if (worker_.finish())
        takeFinished();
}

bool CanvasFramePainter::adopt()
{
    if (!worker_.take())
        return false;
    takeFinished();
    return true;
}

void CanvasFramePainter::takeFinished()
{
    std::swap(front_, back_);
    frontDate_ = date_;
    frontOpaque_ = under_.alpha() == 255;
    ++serial_;
    ++framesPainted_;
}

void CanvasFramePainter::dropPicture()
{
    front_ = QImage();
    frontOpaque_ = false;
    ++serial_;
}

} // namespace sorv
