#include "video/frame_tap_item.h"

#include <QQuickWindow>
#include <QtQml/qqml.h>
#include <QSGRenderNode>

namespace sorv {

namespace {

constexpr char kWindowProperty[] = "sorvFrameTap";

// Draws nothing; reads the frame back where it stands in the drawing order. No bounding rect: the
// renderer treats it as covering the window, so nothing above it is moved before it.
class TapNode final : public QSGRenderNode {
public:
    explicit TapNode(QQuickWindow& window) : window_(window) {}

    std::shared_ptr<const FrameTapItem::Reader> reader;

    StateFlags changedStates() const override { return {}; }
    void render(const RenderState*) override
    {
        if (reader && *reader)
            (*reader)(window_);
    }

private:
    QQuickWindow& window_;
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

void FrameTapItem::registerQmlType()
{
    qmlRegisterType<FrameTapItem>("Sorv.Video", 1, 0, "VideoFrameTap");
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
    if (!node && window())
        node = new TapNode(*window());
    if (node)
        node->reader = reader_;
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
