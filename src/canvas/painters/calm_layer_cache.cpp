#include "canvas/painters/calm_layer_cache.h"

#include "canvas/painters/strip_paint.h"

#include <QPainter>

#include <utility>

namespace sorv {

const QImage& CalmLayerCache::picture(int run, const ShapeRecorder& shapes, QSize size, qreal dpr, QThreadPool& pool)
{
    Entry& e = entries_.at(std::size_t(run));
    const bool sameImage = e.valid && e.image.size() == size && e.image.devicePixelRatio() == dpr;
    if (sameImage && e.shapes == shapes)
        return e.image;
    // The shapes as the fill sees them. Equal outlines fill the same pixels: the picture held is
    // this one, and these shapes its key from now on.
    {
        CoverageSink into(shapes.transform(), candidate_);
        shapes.replay(into);
    }
    if (sameImage && candidate_.complete() && e.outlines.complete() && candidate_ == e.outlines) {
        e.shapes = shapes;
        return e.image;
    }
    if (e.image.size() != size || e.image.format() != QImage::Format_ARGB32_Premultiplied)
        e.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    e.image.setDevicePixelRatio(dpr);
    e.shapes = shapes;
    std::swap(e.outlines, candidate_);
    e.valid = true;
    ++paints_;
    const QTransform toLogical = shapes.transform() * QTransform::fromScale(1.0 / dpr, 1.0 / dpr);
    const CoverageOutlines& outlines = e.outlines;
    paintInRowStrips(e.image, pool, shapes.top(), shapes.bottom(), true, Qt::transparent,
                     [&](QPainter& p, double top, double bottom) {
                         p.setRenderHint(QPainter::Antialiasing, true);
                         p.setTransform(toLogical, true);
                         p.setPen(Qt::NoPen);
                         // The strips' own fill, as the frames painted without the cache use,
                         // from the outlines worked out once for every strip.
                         CoverageSink sink(p, &CoverageSink::Scratch::ofThisThread());
                         if (outlines.complete() && sink.fillsItself())
                             sink.fillOutlines(outlines, int(top));
                         else
                             shapes.replay(sink, top, bottom);
                     });
    return e.image;
}

} // namespace sorv
