#pragma once

// Where the screen video's picture is taken in the window's drawing: an item that draws nothing,
// stacked right under the capture's own controls. The picture is taken at the moment the scene
// graph reaches this item (everything beneath it drawn, nothing above it yet), so the video shows
// the app without the controls that stop it, and no frame is drawn for the video alone. With
// OpenGL the frame is read back there. The software scene graph draws again only what changed,
// and hands the tap the part of the window it drew again beneath it; what it did not draw again
// is unchanged beneath the tap too. It leaves out what an opaque item above covers, so what stacks
// above the tap is translucent (the capture's controls are rounded and see-through). The window
// knows its tap (one at a time); RenderedFrames reads the pictures through it. While no reader is
// set the item puts nothing in the scene graph.
//
// Threads: GUI thread, except the node's render(), which runs on the window's render thread
// while the frame is drawn; the reader is handed to the node while the GUI thread waits (sync).

#include <QPointer>
#include <QQuickItem>
#include <QRegion>

#include <functional>
#include <memory>

namespace sorv {

class FrameTapItem : public QQuickItem {
    Q_OBJECT

public:
    // Called on the render thread, inside the frame, with the window. With OpenGL the frame as
    // drawn so far is in the bound framebuffer and `repainted` is null; under the software scene
    // graph it is in the painter's device, and `repainted` is the part of the window (in its own
    // coordinates) drawn again in this frame.
    using Reader = std::function<void(QQuickWindow& window, const QRegion* repainted)>;

    explicit FrameTapItem(QQuickItem* parent = nullptr);
    ~FrameTapItem() override;

    // The window's tap, if one is in it.
    static FrameTapItem* of(const QQuickWindow& window);
    // The reader for the frames from the next one on (GUI thread); none stops the readback here.
    void setReader(Reader reader);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void claim(QQuickWindow* window);

    std::shared_ptr<const Reader> reader_;
    QPointer<QQuickWindow> claimed_;
};

} // namespace sorv
