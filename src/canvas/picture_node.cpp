#include "canvas/picture_node.h"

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
        if (QOpenGLContext::currentContext() == &m_context)
            m_context.functions()->glDeleteTextures(1, &m_id);
    }

    GLuint id() const { return m_id; }
    QSize size() const { return m_size; }
    bool fits(const QImage& picture) const
    {
        return picture.size() == m_size && QOpenGLContext::currentContext() == &m_context;
    }

    // Puts `picture` (this texture's size) into the texture; `allocate` makes its storage first.
    void fill(const QImage& picture, bool allocate)
    {
        QOpenGLFunctions& gl = *m_context.functions();
        // Desktop OpenGL takes the processor's byte order (B, G, R, A) as it is; OpenGL ES only
        // R, G, B, A without an extension. Rows go tight, 4-byte aligned. The storage's format
        // is left to the driver (unsized RGBA), which then keeps the picture's byte order: with
        // RGBA8 asked for, Mesa's llvmpipe swapped the bytes of every pixel at every upload.
        const bool bgra = !m_context.isOpenGLES();
        const bool native = bgra &&
            (picture.format() == QImage::Format_ARGB32_Premultiplied || picture.format() == QImage::Format_RGB32);
        QImage pixels = native ? picture : picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        if (pixels.bytesPerLine() != pixels.width() * 4)
            pixels = pixels.copy();
        const GLenum format = native ? GL_BGRA : GL_RGBA;

        GLint bound = 0, alignment = 4;
        gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        gl.glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        gl.glBindTexture(GL_TEXTURE_2D, m_id);
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (allocate) {
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_size.width(), m_size.height(), 0, format,
                            GL_UNSIGNED_BYTE, pixels.constBits());
        } else {
            gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_size.width(), m_size.height(), format, GL_UNSIGNED_BYTE,
                               pixels.constBits());
        }
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        gl.glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    }

private:
    GlTexture(QOpenGLContext& context, QSize size) : m_context(context), m_size(size)
    {
        m_context.functions()->glGenTextures(1, &m_id);
    }

    QOpenGLContext& m_context;
    QSize m_size;
    GLuint m_id = 0;
};

PictureNode::PictureNode(QSGTexture::Filtering filtering) : m_filtering(filtering)
{}

PictureNode::~PictureNode()
{
    // The scene graph's texture lets go of the OpenGL texture before it goes.
    m_texture.reset();
    m_gl.reset();
}

bool PictureNode::show(QQuickWindow& window, const QImage& picture, const QRectF& rect, bool alpha)
{
    const QQuickWindow::CreateTextureOptions options =
        alpha ? QQuickWindow::TextureHasAlphaChannel : QQuickWindow::CreateTextureOptions();
    if (picture.isNull())
        return false;
    bool made = false;
    if (m_gl && m_gl->fits(picture) && alpha == m_alpha) {
        m_gl->fill(picture, false);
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
        if (!m_image) {
            // Made with its first texture: the software renderer draws no image node without.
            m_image = window.createImageNode();
            m_image->setFiltering(m_filtering);
            m_image->setTexture(wrapped.get());
            appendChildNode(m_image);
        }
        m_image->setTexture(wrapped.get());
        m_texture = std::move(wrapped);
        m_gl = std::move(texture);
        m_alpha = alpha;
        made = true;
    }
    m_image->setSourceRect(QRectF(QPointF(0.0, 0.0), QSizeF(picture.size())));
    setRect(rect);
    return made;
}

void PictureNode::setRect(const QRectF& rect)
{
    if (m_image)
        m_image->setRect(rect);
}

} // namespace sorv
