#pragma once

// The family kit's gem: a twelve-faced stone with posterised, dithered shading and a halo in
// its tint, drawn from a pose (spin, bob, halo, breath). Geometry helpers place it so that its
// visual centre sits where the caller asks.

#include "look/rgba.h"

#include <QPainterPath>
#include <QRectF>

#include <array>
#include <optional>
#include <vector>

class QPainter;

namespace sorv::QXDiamond {

struct Pose {
    double spin = 0.55;
    double bob = 0.0;
    double halo = 1.0;
    double haloSize = 1.0;
    double breath = 1.0;

    Pose sanitized() const;
    friend bool operator==(const Pose&, const Pose&) = default;
};

struct Spin {
    double phase = 0.0;
    void advance(double dt, double speed, double period);
    friend bool operator==(const Spin&, const Spin&) = default;
};

struct V {
    double x = 0, y = 0, z = 0;
};

struct Face {
    std::array<V, 3> pts;
    V normal;
    double depth = 0.0;
    int modelIndex = 0; // 2k for crown k, 2k + 1 for pavilion k
};

struct Extents {
    double up;
    double down;
};

const Extents& extents();
double centreOffset();
const V& lightDirection();

enum class HaloStyle { radial, soft };

// The visible faces of a pose, farthest first.
std::vector<Face> visibleFaces(const Pose& pose);
// The shade of a face: level 0…2 and the fraction of the next tone to dither in.
void faceShade(const Face& face, int& level, double& fraction);

QRectF gemRect(double x, double y, double size, double scale);
QRectF haloBounds(const QRectF& rect);

// The radial halo of drawGem in the gem's drawing square: a disc in the tint at `opacity` in
// its centre, fading linearly to nothing at its radius. None when the pose has no halo.
struct HaloDisc {
    QPointF centre;
    double radius = 0.0;
    double opacity = 0.0;
};
std::optional<HaloDisc> radialHalo(double width, double height, const Pose& pose, std::optional<double> snapScale);

void drawGem(QPainter& p, double width, double height, const Pose& pose, const Rgba& tint, HaloStyle halo,
             bool floorShadow, std::optional<double> snapScale);
void fillFace(QPainter& p, const QPainterPath& face, const Rgba& tint, int level, double fraction, double cell);

} // namespace sorv::QXDiamond
