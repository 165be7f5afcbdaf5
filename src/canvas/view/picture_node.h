#pragma once

// A picture painted by the processor, shown by the scene graph as a texture. A new picture of the
// same size is uploaded into the texture already shown, where the window draws with OpenGL: a
// texture made for every picture costs the driver a fresh allocation (llvmpipe clears each one)
// on top of the upload. Elsewhere (the software scene graph, other graphics APIs) each picture
// gets a texture of its own.
//
// Threads: the render thread only, as any node (made, shown and deleted during the scene graph's
// sync, or as the scene graph goes, with the window's context current).

#include <QRectF>
#include <QSGNode>
#include <QSGTexture>

#include <memory>

class QImage;
class QQuickWindow;
class QSGImageNode;

namespace sorv {

class PictureNode final : public QSGNode {
public:
    explicit PictureNode(QSGTexture::Filtering filtering);
    ~PictureNode() override;
    PictureNode(const PictureNode&) = delete;
    PictureNode& operator=(const PictureNode&) = delete;

    // Shows `picture` (any format; 32-bit premultiplied uploads as it is) over `rect`, in item
    // units, blended over what lies behind with `alpha`, else drawn opaque. True when a texture
    // was made for it, false when it went into the one shown (or the picture is null: nothing
    // changes).
    bool show(QQuickWindow& window, const QImage& picture, const QRectF& rect, bool alpha);
    // Moves the picture shown to `rect`.
    void setRect(const QRectF& rect);

private:
    class GlTexture;

    QSGTexture::Filtering filtering_;
    bool alpha_ = false; // the texture's
    QSGImageNode* image_ = nullptr; // a child: deleted with the node, after the members
    std::unique_ptr<QSGTexture> texture_;
    // The OpenGL texture under texture_ when this node made it (null on other paths).
    std::unique_ptr<GlTexture> gl_;
};

} // namespace sorv
