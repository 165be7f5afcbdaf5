#include "video/rendered_frames.h"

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
    std::mutex lock;
    std::uint64_t copied = 0;
    QImage copy;
    bool readable = true;
};

namespace {

// Reads the frame just drawn back from the window's framebuffer, top row first; a null image
// where there is no OpenGL context.
QImage readBack(QQuickWindow& window, int width, int height)
{
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    if (!gl || width <= 0 || height <= 0)
        return {};
    QImage picture(width, height, QImage::Format_RGBA8888);
    if (picture.isNull())
        return {};
    // The scene graph's recorded commands run first.
    window.beginExternalCommands();
    QOpenGLFunctions* f = gl->functions();
    f->glBindFramebuffer(GL_FRAMEBUFFER, gl->defaultFramebufferObject());
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
    window.endExternalCommands();
    // OpenGL's rows run bottom up.
    return std::move(picture).mirrored(false, true);
}

} // namespace

RenderedFrames::RenderedFrames(QQuickWindow& window) : window_(&window), shared_(std::make_shared<Shared>())
{
    const QSGRendererInterface* ri = window.rendererInterface();
    shared_->readable = ri && ri->graphicsApi() == QSGRendererInterface::OpenGL;
    if (!shared_->readable)
        return;
    // On the render thread, after each frame and before it is shown.
    rendered_ = QObject::connect(
        &window, &QQuickWindow::afterRendering, &window,
        [shared = shared_, w = &window] {
            const std::uint64_t frame = ++shared->drawn;
            if (!shared->wanted.exchange(false))
                return;
            QImage picture = readBack(*w, shared->width.load(), shared->height.load());
            std::lock_guard guard(shared->lock);
            if (picture.isNull()) {
                shared->readable = false;
                return;
            }
            shared->copy = std::move(picture);
            shared->copied = frame;
        },
        Qt::DirectConnection);
}

RenderedFrames::~RenderedFrames()
{
    QObject::disconnect(rendered_);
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
    const QSize pixels = window->size() * window->effectiveDevicePixelRatio();
    shared_->width = pixels.width();
    shared_->height = pixels.height();
    shared_->wanted = true;
    // Frames were shown since the copy (or there is none yet): the window draws again, to be
    // copied.
    if (copy.isNull() || shared_->drawn.load() != copied)
        window->update();
    if (copy.isNull())
        return window->grabWindow();
    return copy;
}

} // namespace sorv
