#pragma once

// The small picture of a sketch on its library card (and the post still): every take as a row
// of marks in a simplified form of the vibe's style, the first take the most opaque, with a
// soft white spotlight under the card's playhead. A static drawing into any paint device.

#include "look/rgba.h"
#include "look/sorv_vibe.h"
#include "store/model/waveform_layer.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;
class QSizeF;

namespace sorv {

struct WaveformPreview {
    std::vector<WaveformLayer> layers;
    std::int64_t totalSamples = 1;
    Rgba baseColor = Rgba::white(1.0);
    WaveformStyle style = WaveformStyle::watercolor;
    std::optional<double> cursorFrac;
    double cursorSpotlightFalloffPoints = 80;
    double cursorSpotlightPeak = 0.9;
    int targetStrokes = 80;
    double maxLayerAmplitude = 0.36;
    double stepRatio = 0.25;
    double verticalMargin = 0.85;
    double baseAlpha = 0.78;
    double snapshotAlphaStart = 0.42;
    double snapshotAlphaStep = 0.06;
    double snapshotAlphaMax = 0.62;
    double triangleBaseScale = 1.4;
    double triangleMinBaseHalf = 1.5;

    void render(QPainter& p, const QSizeF& size) const;
    void drawLayer(const WaveformLayer& layer, QPainter& p, const Rgba& color, double width, double height,
                   double alpha, double centreY, double amplitude) const;
    // The picture on a transparent image of `size` points at `scale` pixels per point.
    QImage image(const QSize& size, double scale = 1.0) const;

    // Colour and opacity of layer i in list order.
    Rgba layerColor(std::size_t i) const;
    double layerAlpha(std::size_t i) const;
};

} // namespace sorv
