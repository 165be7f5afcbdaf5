#include "canvas/canvas_frame_painter.h"

#include "canvas/calm_layer_cache.h"
#include "canvas/cursor_feel.h"
#include "canvas/leaf_juice.h"
#include "canvas/sim/bee_swarm.h"
#include "canvas/sim/bird_swarm.h"
#include "canvas/sim/block_wall.h"
#include "canvas/sim/gnat_swarm.h"
#include "canvas/sim/ink_engine.h"
#include "canvas/sim/particle_field.h"
#include "canvas/sim/ship_puff_trail.h"
#include "canvas/sim/wake_field.h"
#include "canvas/sim/waterfall_field.h"
#include "canvas/starfield.h"
#include "canvas/strip_paint.h"

#include <QThreadPool>

#include <chrono>
#include <optional>
#include <utility>

namespace sorv {

// A frame's own copy of every simulation its state points to, kept from frame to frame so that
// each copy reuses its memory.
struct SimulationCopies {
    std::optional<sim::WakeField> wake;
    std::optional<sim::ParticleField> particles;
    std::optional<sim::BeeSwarm> bees, ships;
    std::optional<sim::ShipPuffTrail> trail;
    std::optional<Starfield> starfield;
    std::optional<sim::BirdSwarm> birds;
    std::optional<sim::InkEngine> ink;
    std::optional<sim::GnatSwarm> gnats;
    std::optional<sim::BlockWall> wall;
    std::optional<sim::WaterfallField> waterfall;
    std::optional<LeafJuice> juice;

    template <class T>
    static T* keep(std::optional<T>& copy, const T* live)
    {
        if (!live)
            return nullptr;
        if (copy)
            *copy = *live;
        else
            copy.emplace(*live);
        return &*copy;
    }

    // Points every simulation of `s` at a copy taken now. The main pass reads no cursor feel.
    void take(BrushWaveformState& s)
    {
        s.wakeField = keep(wake, s.wakeField);
        s.particleField = keep(particles, s.particleField);
        s.beeSwarm = keep(bees, s.beeSwarm);
        s.sorvShipSwarm = keep(ships, s.sorvShipSwarm);
        s.shipPuffTrail = keep(trail, s.shipPuffTrail);
        s.starfield = keep(starfield, s.starfield);
        s.birdSwarm = keep(birds, s.birdSwarm);
        s.inkEngine = keep(ink, s.inkEngine);
        s.gnatSwarm = keep(gnats, s.gnatSwarm);
        s.blockWall = keep(wall, s.blockWall);
        s.waterfall = keep(waterfall, s.waterfall);
        s.leafJuice = keep(juice, static_cast<const LeafJuice*>(s.leafJuice));
        if (juice)
            juice->onFxLiveChanged = nullptr; // the owner's engine tells; a copy never does
        s.cursorFeel = nullptr;
    }
};

namespace {

std::int64_t monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

CanvasFramePainter::CanvasFramePainter(QThreadPool& pool, std::function<void()> finished)
    : m_pool(pool), m_finished(std::move(finished)), m_frame(std::make_unique<MainStripFrame>()),
      m_copies(std::make_unique<SimulationCopies>()), m_calmCache(std::make_unique<CalmLayerCache>()),
      m_thread([this] { run(); })
{}

CanvasFramePainter::~CanvasFramePainter()
{
    finish();
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CanvasFramePainter::start(const BrushWaveformState& state, double now, QSize pixels, qreal dpr)
{
    finish();
    if (pixels.isEmpty())
        return;
    m_startedNs = monotonicNs();
    // Assigned, not built anew: the layers' memory is kept from frame to frame.
    m_state = state;
    m_date = now;
    if (m_back.size() != pixels)
        m_back = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_back.setDevicePixelRatio(dpr);
    // The leaf-pop bookkeeping on the owner's engine, then the frame reads copies only.
    m_frame->prepare(m_state, now, dpr, m_pool);
    m_copies->take(m_state);
    m_frame->readLeafJuice(m_state.leafJuice);
    {
        std::lock_guard lock(m_mutex);
        m_go = true;
    }
    m_inFlight = true;
    m_wake.notify_all();
}

void CanvasFramePainter::finish()
{
    if (!m_inFlight)
        return;
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_done; });
    }
    takeFinished();
}

bool CanvasFramePainter::adopt()
{
    if (!m_inFlight)
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_done)
            return false;
    }
    takeFinished();
    return true;
}

void CanvasFramePainter::takeFinished()
{
    {
        std::lock_guard lock(m_mutex);
        m_done = false;
    }
    m_inFlight = false;
    std::swap(m_front, m_back);
    m_frontDate = m_date;
    ++m_serial;
    ++m_framesPainted;
    m_lastFrameMs = double(m_doneNs - m_startedNs) / 1e6;
}

void CanvasFramePainter::dropPicture()
{
    m_front = QImage();
    ++m_serial;
}

void CanvasFramePainter::run()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_go || m_quit; });
            if (m_quit)
                return;
            m_go = false;
        }
        m_frame->paint(m_back, m_pool, m_calmCache.get(), true);
        m_doneNs = monotonicNs();
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_finished)
            m_finished();
    }
}

} // namespace sorv
