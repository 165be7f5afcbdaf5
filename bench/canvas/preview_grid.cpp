// scene-preview-grid: writes a PNG of library-card waveforms, one row per style, one to five
// takes per card, the playhead spotlight on the last column.
//   scene-preview-grid out.png

#include "canvas/synthetic_scene.h"
#include "canvas/waveform_preview.h"
#include "look/palette.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

// Draws a grid of waveform cards into an image in memory and saves it, returning 0 on success, 1
// if saving fails and 2 for a wrong argument count. Rows pair a waveform style with the palette
// that colours it, and columns add takes.
int main(int argc, char** argv)
{
    using namespace sorv;
    if (argc != 2) {
        std::fprintf(stderr, "usage: scene-preview-grid out.png\n");
        return 2;
    }
    // Must be set before the application object is built, which reads it; a platform chosen by the
    // user is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt is shown only the program name, so it can't take the output path for an option of its
    // own.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    const std::pair<WaveformStyle, SorvVibe> rows[] = {
        {WaveformStyle::watercolor, SorvVibe::sorv}, {WaveformStyle::grass, SorvVibe::meadow},
        {WaveformStyle::calm, SorvVibe::calm},       {WaveformStyle::strata, SorvVibe::strata},
        {WaveformStyle::drive, SorvVibe::drive},     {WaveformStyle::waterfall, SorvVibe::waterfall},
    };
    const int cw = 300, ch = 72, pad = 8, cols = 5;
    // Five columns and six rows give 5 × 308 + 8 = 1548 by 6 × 80 + 8 = 488 pixels.
    QImage image(cols * (cw + pad) + pad, int(std::size(rows)) * (ch + pad) + pad, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(14, 14, 18));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Palette& pal = Palette::of(rows[r].second);
        for (int c = 0; c < cols; ++c) {
            WaveformPreview pv;
            pv.style = rows[r].first;
            pv.baseColor = pal.accent;
            // Column c holds c + 1 takes. The last one ends at 6c + 24 + 6c seconds, exactly the
            // total set below: 72 seconds for c = 4.
            for (int k = 0; k <= c; ++k)
                pv.layers.push_back(SyntheticScene::makeLayer(k * 6.0, 24.0 + 6.0 * k, int(r) * 7 + k, 0.0));
            pv.totalSamples = std::int64_t((24.0 + 12.0 * c) * 48000.0);
            if (c == cols - 1)
                pv.cursorFrac = 0.4;
            const QRectF card(pad + c * (cw + pad), pad + int(r) * (ch + pad), cw, ch);
            p.fillRect(card, toQColor(pal.surface));
            p.save();
            p.translate(card.topLeft());
            pv.render(p, card.size());
            p.restore();
        }
    }
    // Painting must be finished before the image is saved.
    p.end();
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
