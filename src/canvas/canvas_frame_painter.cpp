#include "canvas/canvas_frame_painter.h"

#include "canvas/calm_layer_cache.h"
#include "canvas/simulation_copies.h"
#include "canvas/strip_paint.h"

#include <utility>

namespace sorv {

CanvasFramePainter::CanvasFramePainter(QThreadPool& pool, std::function<void()> finished)
    : m_pool(pool), m_frame(std::make_unique<MainStripFrame>()), m_copies(std::make_unique<SimulationCopies>()),
      m_calmCache(std::make_unique<CalmLayerCache>()), m_worker(std::move(finished))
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
    m_state = state;
    m_date = now;
    m_under = under;
    if (m_back.size() != pixels)
        m_back = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_back.setDevicePixelRatio(dpr);
    // The leaf-pop bookkeeping on the owner's engine, then the frame reads copies only.
    m_frame->prepare(m_state, now, dpr, m_pool);
    m_copies->take(m_state);
    m_frame->readLeafJuice(m_state.leafJuice);
    m_worker.start([this] { m_frame->paint(m_back, m_pool, m_calmCache.get(), true, m_under); });
}

void CanvasFramePainter::finish()
{
    if (m_worker.finish())
        takeFinished();
}

bool CanvasFramePainter::adopt()
{
    if (!m_worker.take())
        return false;
    takeFinished();
    return true;
}

void CanvasFramePainter::takeFinished()
{
    std::swap(m_front, m_back);
    m_frontDate = m_date;
    m_frontOpaque = m_under.alpha() == 255;
    ++m_serial;
    ++m_framesPainted;
}

void CanvasFramePainter::dropPicture()
{
    m_front = QImage();
    m_frontOpaque = false;
    ++m_serial;
}

} // namespace sorv
