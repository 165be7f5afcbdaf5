#pragma once

// The leaf pops drawn with a QPainter, a layer of BrushWaveformView above its main canvas.
//
// Threads: GUI thread, except paint(), which the scene graph calls on its render thread while the
// GUI thread waits.

#include <QQuickPaintedItem>

namespace sorv {

class BrushWaveformView;
struct BrushWaveformState;

// A pop is alive or a take records: the leaf-pop layers have something to show.
bool leafPopsAlive(const BrushWaveformState& s);

// Flashes and sparks of the leaf-pop engine, repainted on every displayed frame while a pop
// is alive or a take records, and left still otherwise. The view hides it while nothing is
// alive: shown, its picture (the canvas's size) is blended over the canvas at every frame.
class LeafPopItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit LeafPopItem(BrushWaveformView* view);
    // A pop is alive or a take records.
    bool alive() const;
    bool running() const;
    // Starts the display-rate loop when something is (or has become) alive.
    void kick();
    void paint(QPainter* painter) override;

private:
    void displayed();
    BrushWaveformView* view_;
};

} // namespace sorv
