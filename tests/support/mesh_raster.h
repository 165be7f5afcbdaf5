#pragma once

// Fills a canvas mesh's triangles (three vertices each, or a mesh of shared vertices) into a picture as a GPU does without multisampling: each pixel
// whose centre a triangle covers (top-left rule on shared edges) takes the colour interpolated
// from its corners, blended source-over (the colours are premultiplied, as the scene graph's
// are). `img` is ARGB32 premultiplied. For the canvas's mesh tests.

#include "canvas/painters/canvas_mesh.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace sorv::test {

inline void rasteriseMesh(std::span<const MeshVertex> v, QImage& img)
{
    const int w = img.width(), h = img.height();
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        MeshVertex a = v[i], b = v[i + 1], c = v[i + 2];
        const auto edge = [](const MeshVertex& p, const MeshVertex& q, double x, double y) {
            return (double(q.x) - p.x) * (y - p.y) - (double(q.y) - p.y) * (x - p.x);
        };
        double area = edge(a, b, c.x, c.y);
        if (area == 0.0)
            continue;
        if (area < 0.0) {
            std::swap(b, c);
            area = -area;
        }
        // With y down and positive area, a top edge runs right to left along x, a left edge up.
        const auto owns = [](const MeshVertex& p, const MeshVertex& q) {
            return (p.y == q.y && q.x < p.x) || q.y < p.y;
        };
        const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(w - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(h - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double wa = edge(b, c, px, py), wb = edge(c, a, px, py), wc = edge(a, b, px, py);
                if (wa < 0.0 || wb < 0.0 || wc < 0.0 || (wa == 0.0 && !owns(b, c)) || (wb == 0.0 && !owns(c, a)) ||
                    (wc == 0.0 && !owns(a, b)))
                    continue;
                const auto mix = [&](std::uint8_t pa, std::uint8_t pb, std::uint8_t pc) {
                    return (wa * pa + wb * pb + wc * pc) / area;
                };
                const double sa = mix(a.a, b.a, c.a), keep = 1.0 - sa / 255.0;
                const QRgb d = row[x];
                const auto out = [&](double src, int dst) {
                    return std::clamp(int(std::lround(src + dst * keep)), 0, 255);
                };
                row[x] = qRgba(out(mix(a.r, b.r, c.r), qRed(d)), out(mix(a.g, b.g, c.g), qGreen(d)),
                               out(mix(a.b, b.b, c.b), qBlue(d)), out(sa, qAlpha(d)));
            }
        }
    }
}

inline void rasteriseMesh(const CanvasMesh& mesh, QImage& img)
{
    std::vector<MeshVertex> triangles;
    mesh.appendTriangles(triangles);
    rasteriseMesh(triangles, img);
}

} // namespace sorv::test
