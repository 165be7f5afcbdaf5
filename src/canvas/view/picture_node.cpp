#include "canvas/view/picture_node.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>

namespace sorv {

// An OpenGL texture of one size, made and filled on the render thread with the window's context
// current. The scene graph's own OpenGL state is left as it was: the texture bound and the
// unpacking set for an upload are put back after it.
class PictureNode::GlTexture {
public:
    // Null when there is no current context.
    static std::unique_ptr<GlTexture> make(const QImage& picture)
    {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        if (!context)
            return nullptr;
        std::unique_ptr<GlTexture> t(new GlTexture(*context, picture.size()));
        t->fill(picture, true);
        return t;
    }

    ~GlTexture()
    {
        // Gone with its context otherwise (the scene graph let go of the window's context).
        if (QOpenGLContext::currentContext() == &context_)
            context_.functions()->glDeleteTextures(1, &id_);
    }

    GLuint id() const { return id_; }
    QSize size() const { return size_; }
    bool fits(const QImage& picture) const
    {
        return picture.size() == size_ && QOpenGLContext::currentContext() == &context_;
    }

    // Puts `picture` (this texture's size) into the texture; `allocate` makes its storage first.
    void fill(const QImage& picture, bool allocate)
    {
        QOpenGLFunctions& gl = *context_.functions();
        // Desktop OpenGL takes the processor's byte order (B, G, R, A) as it is; OpenGL ES only
        // R, G, B, A without an extension. Rows go tight, 4-byte aligned. The storage's format
        // is left to the driver (unsized RGBA), which then keeps the picture's byte order: with
        // RGBA8 asked for, Mesa's llvmpipe swapped the bytes of every pixel at every upload.
        const bool bgra = !context_.isOpenGLES();
        const bool native = bgra &&
            (picture.format() == QImage::Format_ARGB32_Premultiplied || picture.format() == QImage::Format_RGB32);
        QImage pixels = native ? picture : picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        if (pixels.bytesPerLine() != pixels.width() * 4)
            pixels = pixels.copy();
        const GLenum format = native ? GL_BGRA : GL_RGBA;

        GLint bound = 0, alignment = 4;
        gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        gl.glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        gl.glBindTexture(GL_TEXTURE_2D, id_);
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (allocate) {
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size_.width(), size_.height(), 0, format,
                            GL_UNSIGNED_BYTE, pixels.constBits());
        } else {
            gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size_.width(), size_.height(), format, GL_UNSIGNED_BYTE,
                               pixels.constBits());
        }
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        gl.glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    }

private:
    GlTexture(QOpenGLContext& context, QSize size) : context_(context), size_(size)
    {
        context_.functions()->glGenTextures(1, &id_);
    }

    QOpenGLContext& context_;
    QSize size_;
    GLuint id_ = 0;
};

PictureNode::PictureNode(QSGTexture::Filtering filtering) : filtering_(filtering)
{}

PictureNode::~PictureNode()
{
    // The scene graph's texture lets go of the OpenGL texture before it goes.
    texture_.reset();
    gl_.reset();
}

bool PictureNode::show(QQuickWindow& window, const QImage& picture, const QRectF& rect, bool alpha)
{
    const QQuickWindow::CreateTextureOptions options =
        alpha ? QQuickWindow::TextureHasAlphaChannel : QQuickWindow::CreateTextureOptions();
    if (picture.isNull())
        return false;
    bool made = false;
    if (gl_ && gl_->fits(picture) && alpha == alpha_) {
        gl_->fill(picture, false);
    } else {
        const QSGRendererInterface* renderer = window.rendererInterface();
        const bool gl = renderer && renderer->graphicsApi() == QSGRendererInterface::OpenGL;
        std::unique_ptr<GlTexture> texture = gl ? GlTexture::make(picture) : nullptr;
        std::unique_ptr<QSGTexture> wrapped;
        if (texture)
            wrapped.reset(
                QNativeInterface::QSGOpenGLTexture::fromNative(texture->id(), &window, texture->size(), options));
        if (!wrapped) {
            texture.reset();
            wrapped.reset(window.createTextureFromImage(picture, options));
        }
        if (!image_) {
            // Made with its first texture: the software renderer draws no image node without.
            image_ = window.createImageNode();
            image_->setFiltering(filtering_);
            image_->setTexture(wrapped.get());
            appendChildNode(image_);
        }
        image_->setTexture(wrapped.get());
        texture_ = std::move(wrapped);
        gl_ = std::move(texture);
        alpha_ = alpha;
        made = true;
    }
    image_->setSourceRect(QRectF(QPointF(0.0, 0.0), QSizeF(picture.size())));
    setRect(rect);
    return made;
}

void PictureNode::setRect(const QRectF& rect)
{
    if (image_)
        image_->setRect(rect);
}

} // namespace sorv
