/*
 * Paints the take layers through WaveformPreview onto an image filled with the vibe's background,
 * with no playback cursor.
 */
#include "screens/share/post_still.h"

#include "canvas/painters/waveform_preview.h"
#include "look/palette.h"

#include <QPainter>

namespace sorv {

QImage renderPostStill(const std::vector<WaveformLayer>& layers, std::int64_t totalSamples, Rgba color, SorvVibe vibe)
{
    QImage image(kPostStillWidth, kPostStillHeight, QImage::Format_ARGB32_Premultiplied);
    // A null image means its buffer could not be allocated; it is returned unpainted, so callers
    // must check.
    if (image.isNull())
        return image;
    image.fill(toQColor(Palette::of(vibe).bg));
    WaveformPreview preview;
    preview.layers = layers;
    // A total of 0 becomes 1, keeping the renderer's length positive.
    preview.totalSamples = std::max<std::int64_t>(totalSamples, 1);
    preview.baseColor = color;
    preview.style = styleOf(vibe);
    preview.cursorFrac.reset();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    preview.render(painter, QSizeF(kPostStillWidth, kPostStillHeight));
    return image;
}

} // namespace sorv
