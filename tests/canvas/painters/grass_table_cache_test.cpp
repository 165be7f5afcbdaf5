// The meadow's blade tables kept from frame to frame give the pictures tables worked out afresh
// give: frame after frame, once a take has joined the sketch (every layer's draw item moves),
// and once a long take's waveform changes under the same strokes' count (which of its blades
// stand for the others follows their loudness).

#include "canvas/painters/canvas_render.h"
#include "canvas/painters/grass_table_cache.h"
#include "painter_test_scene.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace sorv {
namespace {

using namespace painter_test;

QImage picture(const BrushWaveformState& s, double now, GrassTableCache* tables)
{
    BrushWaveformState st = s;
    st.leafJuice = nullptr;
    st.grassTables = tables;
    QImage img(int(s.width), int(s.height), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    paintMain(p, st, now);
    return img;
}

TEST(GrassTableCache, KeptTablesPaintWhatFreshOnesPaint)
{
    for (const SceneSize size : {SceneSize::M, SceneSize::M30}) {
        SceneFrame f(size, WaveformStyle::grass, 1.0, false);
        GrassTableCache kept;
        const auto same = [&](const BrushWaveformState& s, double now, const char* when) {
            EXPECT_TRUE(picture(s, now, &kept) == picture(s, now, nullptr))
                << (size == SceneSize::M ? "scene M: " : "30 minutes: ") << when;
        };
        same(f.state, f.now, "first frame");
        same(f.state, f.now + 0.5, "a later frame");

        BrushWaveformState joined = f.state;
        joined.layers.insert(joined.layers.begin(), SyntheticScene::makeLayer(1.0, 20.0, 42, f.now - 60.0));
        same(joined, f.now + 1.0, "a take joined");

        BrushWaveformState refilled = joined;
        for (WaveformLayer& layer : refilled.layers) {
            std::vector<WaveformStroke> strokes(layer.strokes.size());
            for (std::size_t i = 0; i < strokes.size(); ++i)
                strokes[i].amplitude = float((i * 7919) % 101) / 100.0f;
            layer.strokes = std::move(strokes);
        }
        same(refilled, f.now + 1.5, "the waveforms changed");
    }
}

} // namespace
} // namespace sorv
