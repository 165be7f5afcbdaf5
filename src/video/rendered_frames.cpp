#include "video/rendered_frames.h"

#include "video/frame_tap_item.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QQuickWindow>
#include <QRegion>
#include <QSGRendererInterface>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace sorv {

struct RenderedFrames::Shared {
    // How the pictures are taken: read back from OpenGL, copied from what the software scene
    // graph paints, or grabbed. Set when made.
    enum class Source { readBack, painted, grabbed };
    Source source = Source::grabbed;
    // GUI thread → render thread: a copy is wanted, of this many pixels.
    std::atomic<bool> wanted{false};
    std::atomic<int> width{0};
    std::atomic<int> height{0};
    // Frames drawn, and the one the newest copy is of.
    std::atomic<std::uint64_t> drawn{0};
    // The frame in which the window's tap was last reached (its picture is taken there).
    std::atomic<std::uint64_t> tapped{0};
    std::mutex lock;
    std::uint64_t copied = 0;
    QImage copy;
    bool readable = true;
};

namespace {

// Reads the frame back from the bound framebuffer (the window's own after the frame), top row
// first; a null image where there is no OpenGL context. Inside the frame the scene graph's
// commands so far have already run; after it they are run first.
QImage readBack(QQuickWindow& window, int width, int height, bool insideFrame)
{
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    if (!gl || width <= 0 || height <= 0)
        return {};
    QImage picture(width, height, QImage::Format_RGBA8888);
    if (picture.isNull())
        return {};
    if (!insideFrame)
        window.beginExternalCommands();
    QOpenGLFunctions* f = gl->functions();
    if (!insideFrame)
        f->glBindFramebuffer(GL_FRAMEBUFFER, gl->defaultFramebufferObject());
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
    if (!insideFrame)
        window.endExternalCommands();
    // OpenGL's rows run bottom up.
    return std::move(picture).mirrored(false, true);
}

// Takes the wanted copy of frame `frame`, if one is wanted.
void copyIfWanted(RenderedFrames::Shared& shared, QQuickWindow& window, std::uint64_t frame, bool insideFrame)
{
    if (!shared.wanted.exchange(false))
        return;
    QImage picture = readBack(window, shared.width.load(), shared.height.load(), insideFrame);
    std::lock_guard guard(shared.lock);
    if (picture.isNull()) {
        shared.readable = false;
        return;
    }
    shared.copy = std::move(picture);
    shared.copied = frame;
}

// Brings the picture up to date with the frame the software scene graph is drawing: what it drew
// again beneath the tap is copied from the painter's device; the rest of the window is as it was.
void copyRepainted(RenderedFrames::Shared& shared, QQuickWindow& window, const QRegion& repainted)
{
    const QSGRendererInterface* ri = window.rendererInterface();
    auto* painter = ri ? static_cast<QPainter*>(ri->getResource(&window, QSGRendererInterface::PainterResource))
                       : nullptr;
    const QPaintDevice* device = painter ? painter->device() : nullptr;
    std::lock_guard guard(shared.lock);
    if (!device || device->devType() != QInternal::Image) {
        shared.readable = false;
        return;
    }
    const auto& drawn = *static_cast<const QImage*>(device);
    QImage& picture = shared.copy;
    // A new picture is drawn whole: a new tap reader and a new window size draw everything again.
    if (picture.size() != drawn.size() || picture.format() != drawn.format()) {
        picture = QImage(drawn.size(), drawn.format());
        picture.fill(Qt::black);
    }
    const int bytes = drawn.depth() / 8;
    const qreal dpr = drawn.devicePixelRatio();
    for (const QRect& area : repainted) {
        const QRect pixels = QRectF(area.x() * dpr, area.y() * dpr, area.width() * dpr, area.height() * dpr)
                                 .toAlignedRect()
                                 .intersected(drawn.rect());
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            std::memcpy(picture.scanLine(y) + pixels.left() * bytes, drawn.constScanLine(y) + pixels.left() * bytes,
                        std::size_t(pixels.width()) * bytes);
    }
}

} // namespace

RenderedFrames::RenderedFrames(QQuickWindow& window) : window_(&window), shared_(std::make_shared<Shared>())
{
    const QSGRendererInterface* ri = window.rendererInterface();
    const QSGRendererInterface::GraphicsApi api = ri ? ri->graphicsApi() : QSGRendererInterface::Unknown;
    shared_->source = api == QSGRendererInterface::OpenGL ? Shared::Source::readBack
        : api == QSGRendererInterface::Software           ? Shared::Source::painted
                                                          : Shared::Source::grabbed;
    shared_->readable = shared_->source != Shared::Source::grabbed;
    if (shared_->source != Shared::Source::readBack)
        return;
    followTap(window);
    // On the render thread, after each frame and before it is shown.
    rendered_ = QObject::connect(
        &window, &QQuickWindow::afterRendering, &window,
        [shared = shared_, w = &window] {
            const std::uint64_t frame = ++shared->drawn;
            // The tap took this frame's picture, or had none to take.
            if (shared->tapped.load() == frame)
                return;
            copyIfWanted(*shared, *w, frame, false);
        },
        Qt::DirectConnection);
}

RenderedFrames::~RenderedFrames()
{
    QObject::disconnect(rendered_);
    if (tap_)
        tap_->setReader({});
}

void RenderedFrames::followTap(QQuickWindow& window)
{
    FrameTapItem* tap = FrameTapItem::of(window);
    if (tap == tap_.data())
        return;
    if (tap_)
        tap_->setReader({});
    tap_ = tap;
    if (shared_->source == Shared::Source::painted) {
        // A new tap's picture starts whole.
        {
            std::lock_guard guard(shared_->lock);
            shared_->copy = QImage();
        }
        if (tap)
            tap->setReader([shared = shared_](QQuickWindow& w, const QRegion* repainted) {
                copyRepainted(*shared, w, repainted ? *repainted : QRegion());
            });
        return;
    }
    if (tap)
        tap->setReader([shared = shared_](QQuickWindow& w, const QRegion*) {
            const std::uint64_t frame = shared->drawn.load() + 1;
            shared->tapped.store(frame);
            copyIfWanted(*shared, w, frame, true);
        });
}

QImage RenderedFrames::grab()
{
    QQuickWindow* window = window_.data();
    if (!window)
        return {};
    switch (shared_->source) {
    case Shared::Source::readBack:
        return readBackCopy(*window);
    case Shared::Source::painted:
        return paintedCopy(*window);
    case Shared::Source::grabbed:
        break;
    }
    return window->grabWindow();
}

QImage RenderedFrames::paintedCopy(QQuickWindow& window)
{
    followTap(window);
    if (tap_) {
        std::lock_guard guard(shared_->lock);
        if (shared_->readable && !shared_->copy.isNull())
            return shared_->copy;
    }
    // No picture yet (or no tap): the grab draws a frame, in which a tap takes its first.
    QImage grabbed = window.grabWindow();
    std::lock_guard guard(shared_->lock);
    return tap_ && shared_->readable && !shared_->copy.isNull() ? shared_->copy : grabbed;
}

QImage RenderedFrames::readBackCopy(QQuickWindow& window)
{
    QImage copy;
    bool readable = false;
    std::uint64_t copied = 0;
    {
        std::lock_guard guard(shared_->lock);
        copy = shared_->copy;
        readable = shared_->readable;
        copied = shared_->copied;
    }
    if (!readable)
        return window.grabWindow();
    followTap(window);
    const QSize pixels = window.size() * window.effectiveDevicePixelRatio();
    shared_->width = pixels.width();
    shared_->height = pixels.height();
    shared_->wanted = true;
    // Frames were shown since the copy (or there is none yet): the window draws again, to be
    // copied.
    if (copy.isNull() || shared_->drawn.load() != copied)
        window.update();
    if (copy.isNull()) {
        QImage grabbed = window.grabWindow();
        // The grab drew a frame too: the tap may have taken its picture in it.
        std::lock_guard guard(shared_->lock);
        return shared_->copy.isNull() ? grabbed : shared_->copy;
    }
    return copy;
}

} // namespace sorv
