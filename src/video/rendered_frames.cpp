#include "video/rendered_frames.h"

#include "video/frame_tap_item.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace sorv {

struct RenderedFrames::Shared {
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

} // namespace

RenderedFrames::RenderedFrames(QQuickWindow& window) : window_(&window), shared_(std::make_shared<Shared>())
{
    const QSGRendererInterface* ri = window.rendererInterface();
    shared_->readable = ri && ri->graphicsApi() == QSGRendererInterface::OpenGL;
    if (!shared_->readable)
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
    if (tap)
        tap->setReader([shared = shared_](QQuickWindow& w) {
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
        return window->grabWindow();
    followTap(*window);
    const QSize pixels = window->size() * window->effectiveDevicePixelRatio();
    shared_->width = pixels.width();
    shared_->height = pixels.height();
    shared_->wanted = true;
    // Frames were shown since the copy (or there is none yet): the window draws again, to be
    // copied.
    if (copy.isNull() || shared_->drawn.load() != copied)
        window->update();
    if (copy.isNull()) {
        QImage grabbed = window->grabWindow();
        // The grab drew a frame too: the tap may have taken its picture in it.
        std::lock_guard guard(shared_->lock);
        return shared_->copy.isNull() ? grabbed : shared_->copy;
    }
    return copy;
}

} // namespace sorv
