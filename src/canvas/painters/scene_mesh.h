#pragma once

// A scene's shapes as triangles with a colour at every corner, and its images, for the GPU: a
// scene sink that maps every shape through its transform to item coordinates. Fills are cut
// into triangles that never overlap one another. With antialiasing on, a stroke gets a fringe
// one device pixel wide whose colour fades out, so thin lines keep the painter's weight, and a
// rectangle or convex polygon is antialiased as the canvas mesh antialiases its ribbons; with it
// off (as the painter fills the scenes' large shapes), edges are hard. Shapes wholly outside
// the clip rectangle (the item) are left out. Filled by one thread; kept from frame to frame
// so its buffers are reused.

#include "canvas/painters/canvas_mesh.h"
#include "canvas/painters/scene_sink.h"

#include <QTransform>

#include <vector>

namespace sorv {

class SceneMesh final : public SceneSink {
public:
    struct Image {
        QRectF target; // item coordinates
        QImage image; // shares the caller's pixels: copy it before the caller changes them
        std::size_t vertexOffset = 0; // drawn after this many vertices, before the rest
    };

    // Empties the mesh for a new frame in an item of `clip`, whose item unit covers
    // `devicePixelRatio` device pixels.
    void reset(const QRectF& clip, double devicePixelRatio);

    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void scale(double sx, double sy) override;
    void rotate(double degrees) override;
    void setAntialiased(bool on) override;
    void fillRect(const QRectF& r, const QColor& colour) override;
    void fillVerticalGradient(const QRectF& r, const QColor& top, const QColor& bottom) override;
    void fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                        const QColor& colour) override;
    void fillConvex(std::span<const QPointF> outline, const QColor& colour) override;
    void strokePolygon(std::span<const QPointF> points, const QPen& pen) override;
    void strokeLine(const QPointF& a, const QPointF& b, const QPen& pen) override;
    void image(const QRectF& target, const QImage& image) override;

    // Three vertices per triangle, in paint order; the images go between them at their offsets.
    const std::vector<MeshVertex>& vertices() const { return vertices_; }
    const std::vector<Image>& images() const { return images_; }

private:
    struct State {
        QTransform transform;
        bool antialiased = false;
    };
    void triangle(const QPointF& a, const QPointF& b, const QPointF& c, const MeshVertex& ca, const MeshVertex& cb,
                  const MeshVertex& cc);
    void quad(const QPointF& a0, const QPointF& b0, const QPointF& a1, const QPointF& b1, const MeshVertex& colour);
    // A straight piece of a stroke between a and b (item coordinates), `width` item units wide,
    // `extend` units longer at both ends.
    void segment(QPointF a, QPointF b, double width, double extend, const QColor& colour);
    double penWidth(const QPen& pen) const;
    // The area between sideA and sideB (the sink's coordinates; sideA[i] faces sideB[i]) with
    // antialiased edges.
    void fillAntialiased(std::span<const QPointF> sideA, std::span<const QPointF> sideB, const QColor& colour);
    bool outsideClip(std::span<const QPointF> itemPoints, double margin) const;

    std::vector<State> stack_{State{}};
    QRectF clip_;
    double dpr_ = 1.0;
    std::vector<MeshVertex> vertices_;
    std::vector<Image> images_;
    std::vector<QPointF> scratch_, sideB_;
    CanvasMesh fringed_;
};

} // namespace sorv
