#pragma once

// What a wave thumbnail draws, as plain shapes in drawing order: a grey midline, then either one
// row of bars (optionally scaled section by section, with faint bands on every second section,
// seam lines and a play head) or stacked lanes, each a row of bars over its own span of the
// width. Pure, so every case is checked without drawing; the painted item only fills and
// strokes the result.

#include <QLineF>
#include <QRectF>

#include <vector>

namespace sorv {

struct QXWaveLane {
    std::vector<float> bins;
    double start = 0; // fractions of the width
    double end = 1;
    friend bool operator==(const QXWaveLane&, const QXWaveLane&) = default;
};

struct WaveThumbInput {
    std::vector<float> bins;
    std::vector<QXWaveLane> lanes; // when not empty, drawn instead of bins
    std::vector<double> sections; // boundaries as fractions of the width, increasing
    bool normalizePerSection = false;
    double progress = 0; // play position as a fraction; 0 or less: no head
    bool showSeams = false;
};

struct WaveThumbShape {
    enum class Role {
        midline, // kit grey at 0.35, 1 pt
        band, // kit grey at 0.06
        played, // the bar colour at full opacity
        unplayed, // the bar colour at 0.45
        seam, // the seam colour at 0.8, 1 pt
        head, // the head colour, 2 pt
    };
    Role role;
    QRectF rect; // bars and bands
    QLineF line; // midline, seams, head
    friend bool operator==(const WaveThumbShape&, const WaveThumbShape&) = default;
};

// Seams as bin indices: 0, each section's rounded index when above the last, and n.
std::vector<int> waveThumbSeams(const std::vector<double>& sections, int n);

// Non-finite `progress` draws no head; non-finite section values add no seam or band.
std::vector<WaveThumbShape> waveThumbShapes(const WaveThumbInput& input, double w, double h);

} // namespace sorv
