/*
 * Draws triangles whose colours add to what is already there. The attribute set describes the
 * vertices, the material gives the scene graph a shared type and creates the shader, and the
 * shader fills the uniforms and sets the blend factors. A material holds no values of its own, so
 * any two compare equal and their geometry may be batched.
 */
#include "canvas/view/additive_colour_material.h"

#include <QSGMaterialShader>

#include <cstring>

namespace sorv {

namespace {

class AdditiveColourShader final : public QSGMaterialShader {
public:
    AdditiveColourShader()
    {
        setShaderFileName(VertexStage, QStringLiteral(":/sorv/canvas/shaders/additive_colour.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/sorv/canvas/shaders/additive_colour.frag.qsb"));
        // Without this flag the renderer does not call updateGraphicsPipelineState(), and the
        // additive factors would not apply.
        setFlag(UpdatesGraphicsPipelineState);
    }

    bool updateUniformData(RenderState& state, QSGMaterial*, QSGMaterial*) override
    {
        QByteArray* buf = state.uniformData();
        bool changed = false;
        if (state.isMatrixDirty()) {
            const QMatrix4x4 m = state.combinedMatrix();
            // The matrix fills bytes 0 to 63 and the opacity follows at 64; the shaders' uniform
            // block must keep this layout.
            std::memcpy(buf->data(), m.constData(), 64);
            changed = true;
        }
        if (state.isOpacityDirty()) {
            const float opacity = state.opacity();
            std::memcpy(buf->data() + 64, &opacity, 4);
            changed = true;
        }
        return changed;
    }

    bool updateGraphicsPipelineState(RenderState&, GraphicsPipelineState* ps, QSGMaterial*, QSGMaterial*) override
    {
        ps->blendEnable = true;
        ps->srcColor = GraphicsPipelineState::One;
        ps->dstColor = GraphicsPipelineState::One;
        return true;
    }
};

} // namespace

const QSGGeometry::AttributeSet& additiveColourAttributes()
{
    // Offsets follow from this order, so it must match the fields of AdditiveColourVertex: two
    // floats, then four, 24 bytes in all.
    static const QSGGeometry::Attribute attributes[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType, QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 4, QSGGeometry::FloatType, QSGGeometry::ColorAttribute),
    };
    static const QSGGeometry::AttributeSet set = {2, sizeof(AdditiveColourVertex), attributes};
    return set;
}

AdditiveColourMaterial::AdditiveColourMaterial()
{
    setFlag(Blending);
}

QSGMaterialType* AdditiveColourMaterial::type() const
{
    // The address is the identity: one static object for all instances.
    static QSGMaterialType type;
    return &type;
}

QSGMaterialShader* AdditiveColourMaterial::createShader(QSGRendererInterface::RenderMode) const
{
    return new AdditiveColourShader;
}

int AdditiveColourMaterial::compare(const QSGMaterial*) const
{
    return 0;
}

} // namespace sorv
