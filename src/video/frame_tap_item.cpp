#include "video/frame_tap_item.h"

#include <QQuickWindow>
#include <QSGRenderNode>

namespace sorv {

namespace {

constexpr char kWindowProperty[] = "sorvFrameTap";

// Draws nothing; has the frame read where it stands in the drawing order. On a GPU it has no
// bounding rect: the renderer treats it as covering the window, so nothing above it is moved
// before it. The software scene graph draws a render node only within its rect, and hands it the
// part of that rect drawn again in the frame: there its rect is the item's.
class TapNode final : public QSGRenderNode {
public:
    TapNode(QQuickWindow& window, bool software) : window_(window), software_(software) {}

    std::shared_ptr<const FrameTapItem::Reader> reader;
    // The item's rect, used under the software scene graph.
    QRectF area;

    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return software_ ? BoundedRectRendering : RenderingFlags(); }
    QRectF rect() const override { return software_ ? area : QRectF(); }
    void render(const RenderState* state) override
    {
        if (!reader || !*reader)
            return;
        const QRegion nothing;
        const QRegion* repainted = nullptr;
        if (software_)
            repainted = state && state->clipRegion() ? state->clipRegion() : &nothing;
        (*reader)(window_, repainted);
    }

private:
    QQuickWindow& window_;
    const bool software_;
};

} // namespace

FrameTapItem::FrameTapItem(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

FrameTapItem::~FrameTapItem()
{
    claim(nullptr);
}

FrameTapItem* FrameTapItem::of(const QQuickWindow& window)
{
    return qobject_cast<FrameTapItem*>(window.property(kWindowProperty).value<QObject*>());
}

void FrameTapItem::setReader(Reader reader)
{
    reader_ = reader ? std::make_shared<const Reader>(std::move(reader)) : nullptr;
    update();
}

QSGNode* FrameTapItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // A render node turns off the renderer's depth buffer for the whole window, so every item is
    // blended back to front: the node is in the scene only while a video reads the frames.
    if (!reader_) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<TapNode*>(old);
    if (!node && window()) {
        const QSGRendererInterface* ri = window()->rendererInterface();
        node = new TapNode(*window(), ri && ri->graphicsApi() == QSGRendererInterface::Software);
    }
    if (!node)
        return nullptr;
    // Under the software scene graph a node marked dirty has everything beneath it drawn again:
    // a new reader starts from a whole picture.
    if (node->reader != reader_ || node->area != boundingRect()) {
        node->reader = reader_;
        node->area = boundingRect();
        node->markDirty(QSGNode::DirtyGeometry);
    }
    return node;
}

void FrameTapItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemSceneChange)
        claim(value.window);
    QQuickItem::itemChange(change, value);
}

void FrameTapItem::claim(QQuickWindow* window)
{
    // Let go of the window it leaves, unless another tap took it since.
    if (claimed_ && of(*claimed_) == this)
        claimed_->setProperty(kWindowProperty, QVariant());
    claimed_ = window;
    if (window)
        window->setProperty(kWindowProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

} // namespace sorv
