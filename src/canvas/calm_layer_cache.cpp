/*
 * Keeps one painted picture for each run and paints it anew only when the recorded shapes, the
 * pixel size or the device pixel ratio differ from the last call; otherwise the stored image comes
 * back untouched.
 */
#include "canvas/calm_layer_cache.h"

#include "canvas/coverage_sink.h"
#include "canvas/strip_paint.h"

#include <QPainter>

namespace sorv {

const QImage& CalmLayerCache::picture(int run, const ShapeRecorder& shapes, QSize size, qreal dpr, QThreadPool& pool)
{
    Entry& e = entries_.at(std::size_t(run));
    if (e.valid && e.image.size() == size && e.image.devicePixelRatio() == dpr && e.shapes == shapes)
        return e.image;
    if (e.image.size() != size || e.image.format() != QImage::Format_ARGB32_Premultiplied)
        e.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    e.image.setDevicePixelRatio(dpr);
    e.shapes = shapes;
    e.valid = true;
    ++paints_;
    // The shapes' transform ends in device pixels, while a painter on an image with a pixel ratio
    // scales by that ratio itself: at 2, x = 100 goes in as 50 and lands on 100.
    const QTransform toLogical = shapes.transform() * QTransform::fromScale(1.0 / dpr, 1.0 / dpr);
    paintInRowStrips(e.image, pool, shapes.top(), shapes.bottom(), true, Qt::transparent,
                     [&](QPainter& p, double top, double bottom) {
                         p.setRenderHint(QPainter::Antialiasing, true);
                         p.setTransform(toLogical, true);
                         p.setPen(Qt::NoPen);
                         // The strips' own fill, as the frames painted without the cache use.
                         thread_local CoverageSink::Scratch scratch;
                         CoverageSink sink(p, &scratch);
                         shapes.replay(sink, top, bottom);
                     });
    return e.image;
}

} // namespace sorv
