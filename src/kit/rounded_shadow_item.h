#pragma once

// A rounded shape's soft drop shadow as one drawn picture (soft_shadow.h): the shape, `radius` at
// its corners, blurred by `blur` in `color` (soft_shadow_item.h). The item is the shadow's whole
// extent: the shape stands `reach` in from each of its sides. One picture, blended once over what
// lies beneath, keeps a wide blur's faint outer reach that a stack of translucent copies would
// round away, on a dark background above all. SorvShadow places it.
//
// Threads: GUI thread, except paint(), which the scene graph calls on its render thread while the
// GUI thread waits.

#include "kit/soft_shadow.h"
#include "kit/soft_shadow_item.h"

namespace sorv {

class RoundedShadowItem : public sorv::SoftShadowItem { // qualified: the QML type registry reads the name as written
    Q_OBJECT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)

public:
    explicit RoundedShadowItem(QQuickItem* parent = nullptr);

    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    void paint(QPainter* painter) override;

private:
    qreal radius_ = 0;
    RoundedShadowPicture picture_; // touched only by paint()
};

} // namespace sorv
