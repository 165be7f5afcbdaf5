#pragma once

// A scene-graph material for vertex-coloured triangles that add their colours to what lies
// below (blend factors One, One: QPainter's CompositionMode_Plus). The vertices carry a 2D
// position and a premultiplied RGBA colour as floats (additiveColourAttributes()).
// Render thread only, like every scene-graph material.

#include <QSGGeometry>
#include <QSGMaterial>

namespace sorv {

struct AdditiveColourVertex {
    float x, y;
    float r, g, b, a; // premultiplied
};

const QSGGeometry::AttributeSet& additiveColourAttributes();

class AdditiveColourMaterial final : public QSGMaterial {
public:
    AdditiveColourMaterial();
    QSGMaterialType* type() const override;
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode mode) const override;
    int compare(const QSGMaterial* other) const override;
};

} // namespace sorv
