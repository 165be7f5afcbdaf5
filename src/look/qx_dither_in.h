#pragma once

// The family kit's dither-in: a fixed, seeded arrival order over a 32 × 32 tile, and the mask
// that reveals a drawing cell by cell within 0.36 s.

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace sorv::QXDitherIn {

struct Arrival {
    bool armed = false;
    double start = 0.0; // seconds on the overlay timeline's clock
    friend bool operator==(const Arrival&, const Arrival&) = default;
};

struct ArrivalOrder {
    std::array<std::uint16_t, 1024> rank; // row-major: row × 32 + column
    std::array<int, 13> thresholds; // cells with rank below thresholds[k] have arrived at step k
};

// Built once per process (thread-safe).
const ArrivalOrder& arrivalOrder();

// The Mulberry32 generator the order is drawn from.
struct Mulberry32 {
    std::uint32_t state;
    double next();
};

// The reveal as rectangles (one per run of arrived cells in a row): none = draw whole;
// an empty list = draw nothing; otherwise draw only inside the union.
std::optional<std::vector<QRectF>> revealRects(double elapsed, const QRectF& rect, double cell,
                                               std::optional<QPointF> origin = std::nullopt);

// The same as a path to clip to.
std::optional<QPainterPath> revealMask(double elapsed, const QRectF& rect, double cell,
                                       std::optional<QPointF> origin = std::nullopt);

} // namespace sorv::QXDitherIn
