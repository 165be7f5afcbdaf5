/*
 * Updates three parts for each cursor frame: the line's rectangles, a cached halo texture and a
 * freshly painted stone image. setFrame draws the line first, then asks for the reveal mask, which
 * decides who paints the halo: with a mask the stone's image includes it, without one the separate
 * halo node shows it. The nodes are kept between frames and hidden by zero opacity or an empty
 * rectangle, while the textures they point to are owned by this object.
 */
#include "canvas/view/cursor_gem_node.h"

#include "canvas/view/covered_rects.h"

#include "look/qx_dither_in.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <vector>

namespace sorv {

namespace {

// The halo at full strength: the tint in the centre fading to nothing at the edge of the
// square's inscribed circle.
QImage haloImage(const Rgba& tint, int side)
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const QPointF c(side / 2.0, side / 2.0);
    QRadialGradient g(c, side / 2.0);
    g.setColorAt(0.0, toQColor(tint.withOpacity(1.0)));
    g.setColorAt(1.0, toQColor(tint.withOpacity(0.0)));
    p.setBrush(g);
    p.drawEllipse(c, side / 2.0, side / 2.0);
    return img;
}

// Doubles from 16 up to 512 until the halo's diameter in device pixels fits. A radius of 20 at
// scale 2 needs 80 pixels and gets 128, so small changes of radius mostly keep the same size and
// need no new texture.
int haloTextureSide(double radius, double scale)
{
    int side = 16;
    while (side < 512 && side < 2.0 * radius * scale)
        side *= 2;
    return side;
}

} // namespace

GemCursorNode::GemCursorNode() : line_(new QSGTransformNode), haloFade_(new QSGOpacityNode)
{
    appendChildNode(line_);
    haloFade_->setOpacity(0.0);
    appendChildNode(haloFade_);
}

GemCursorNode::~GemCursorNode()
{
    // The children go first: the image nodes use the textures.
    removeAllChildNodes();
    // Detaching does not delete, so each node made here is deleted by hand. stone_ may still be
    // null, which delete accepts.
    delete line_;
    delete haloFade_; // deletes halo_ (owned by its parent)
    delete stone_;
}

void GemCursorNode::setFrame(QQuickWindow& window, const GemCursorFrame& frame, const Rgba& tint, double height,
                             double scale, double originX)
{
    const bool shown = frame.layout.gemVisible;
    setLine(window, frame, tint, height, scale, originX);
    const QRectF& r = frame.layout.rect;
    // Comparisons with NaN are false, so a NaN width or height also counts as not drawable.
    const bool drawable = shown && r.width() > 0 && r.height() > 0 && std::isfinite(r.left()) && std::isfinite(r.top());
    const std::optional<QPainterPath> mask =
        drawable ? QXDitherIn::revealMask(frame.elapsed, QXDiamond::haloBounds(r), 2.0, r.topLeft()) : std::nullopt;
    // The halo node is used only once no mask is left. While there is one, setStone paints the
    // halo under the same clip, so it is never drawn twice.
    setHalo(window, frame, tint, scale, originX, drawable && !mask);
    if (drawable && (!mask || !mask->isEmpty())) {
        setStone(window, frame, tint, scale, originX);
    } else if (stone_) {
        // An empty mask means nothing is revealed yet. The node stays in the tree with an empty
        // rectangle, ready for setStone to fill again.
        stone_->setRect(QRectF());
        stone_->markDirty(QSGNode::DirtyGeometry);
    }
}

void GemCursorNode::setLine(QQuickWindow& window, const GemCursorFrame& frame, const Rgba& tint, double height,
                            double scale, double originX)
{
    std::vector<CoveredRect> rects;
    const GemCursorLine line = frame.layout.gemVisible ? gemCursorLine(frame.layout, height) : GemCursorLine{};
    if (line.visible) {
        const Rgba colour = tint.withOpacity(0.55);
        appendCoveredRect(line.above, colour, scale, originX, rects);
        appendCoveredRect(line.below, colour, scale, originX, rects);
    }
    // This runs even when the list is empty, because that is what removes the rectangles of a line
    // shown before.
    setRectangleNodes(window, *line_, rects);
}

void GemCursorNode::setHalo(QQuickWindow& window, const GemCursorFrame& frame, const Rgba& tint, double scale,
                            double originX, bool shown)
{
    const QRectF& r = frame.layout.rect;
    const std::optional<QXDiamond::HaloDisc> disc =
        shown ? QXDiamond::radialHalo(r.width(), r.height(), frame.pose, scale) : std::nullopt;
    if (!disc) {
        // Only the opacity goes to zero. The texture, its size and its tint stay cached for the
        // next time the halo shows.
        haloFade_->setOpacity(0.0);
        return;
    }
    const int side = haloTextureSide(disc->radius, scale);
    // Radius, position and opacity are not part of this test, since the quad and the opacity node
    // handle them. Only a new tint or size step paints the halo again.
    if (!haloTexture_ || side != haloSide_ || !(tint == haloTint_)) {
        std::unique_ptr<QSGTexture> texture(window.createTextureFromImage(haloImage(tint, side)));
        if (!halo_) {
            // Made with its first texture: the software renderer draws no image node without.
            halo_ = window.createImageNode();
            halo_->setFiltering(QSGTexture::Linear);
            halo_->setTexture(texture.get());
            haloFade_->appendChildNode(halo_);
        }
        halo_->setTexture(texture.get());
        // The node already points to the new texture here, so the assignment can destroy the old
        // one without leaving the node a dangling pointer.
        haloTexture_ = std::move(texture);
        haloSide_ = side;
        haloTint_ = tint;
    }
    const QPointF c = r.topLeft() + disc->centre + QPointF(originX, 0.0);
    halo_->setRect(QRectF(c.x() - disc->radius, c.y() - disc->radius, 2.0 * disc->radius, 2.0 * disc->radius));
    halo_->markDirty(QSGNode::DirtyGeometry);
    haloFade_->setOpacity(disc->opacity);
}

void GemCursorNode::setStone(QQuickWindow& window, const GemCursorFrame& frame, const Rgba& tint, double scale,
                             double originX)
{
    const QRectF& r = frame.layout.rect;
    const double k = scale > 0.0 ? scale : 1.0;
    // Whole device pixels around the halo's bounds (the stone lies inside them).
    const QRectF bounds = QXDiamond::haloBounds(r);
    // Rounding outwards keeps the image on whole device pixels. At k = 2, bounds from 10.3 to 50.2
    // become pixels 20 to 101, so the image is 81 wide and its quad starts at 10 and is 40.5 units
    // wide.
    const double left = std::floor(bounds.left() * k), top = std::floor(bounds.top() * k);
    const int w = int(std::ceil(bounds.right() * k) - left), h = int(std::ceil(bounds.bottom() * k) - top);
    QImage img(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is made into a texture.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The translation is in device pixels and the scale comes after it, so a canvas point p
        // lands at p * k minus the image's corner.
        p.translate(-left, -top);
        p.scale(k, k);
        // The halo is painted here only while the reveal clips it too.
        QXDiamond::Pose pose = frame.pose;
        // The same arguments as in setFrame, so both agree on whether the halo belongs to this
        // image. The clip is set before the move to the gem's corner because the mask is in canvas
        // coordinates, like the bounds.
        const std::optional<QPainterPath> mask = QXDitherIn::revealMask(frame.elapsed, bounds, 2.0, r.topLeft());
        if (mask)
            p.setClipPath(*mask, Qt::IntersectClip);
        else
            pose.halo = 0.0;
        p.translate(r.topLeft());
        QXDiamond::drawGem(p, r.width(), r.height(), pose, tint, QXDiamond::HaloStyle::radial, false, scale);
    }
    std::unique_ptr<QSGTexture> texture(window.createTextureFromImage(img));
    if (!stone_) {
        stone_ = window.createImageNode();
        // The quad is sized to one texel per device pixel, so the stone needs no smoothing.
        stone_->setFiltering(QSGTexture::Nearest);
        stone_->setTexture(texture.get());
        appendChildNode(stone_);
    }
    stone_->setTexture(texture.get());
    stoneTexture_ = std::move(texture);
    stone_->setRect(QRectF(left / k + originX, top / k, img.width() / k, img.height() / k));
    stone_->markDirty(QSGNode::DirtyGeometry);
}

} // namespace sorv
