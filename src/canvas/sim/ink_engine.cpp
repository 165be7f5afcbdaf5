/*
 * Simulates wet ink on a grid and turns it into an RGBA image. Ink is stored as absorption per
 * colour channel, beside wetness and agitation, which decide how freely it moves. ingest()
 * deposits new strokes both in the moving layers and in the home layers (hR, hG, hB); step() then
 * stirs, lets the ink flow, draws it back towards home and renders. remap() has to squeeze both
 * sets alike when the timeline's length changes, or the ink would drift back to old places.
 */
#include "canvas/sim/ink_engine.h"

#include <algorithm>
#include <cmath>

namespace sorv::sim {

namespace {

constexpr float kMaxWet = 1.5f;

int clampIndex(double v, int n)
{
    // The negated test also sends NaN to 0, and comparing before the cast keeps huge values from
    // overflowing the int.
    if (!(v >= 0.0))
        return 0;
    if (v >= double(n - 1))
        return n - 1;
    return int(v);
}

} // namespace

InkEngine::InkEngine(int c, int r) : cols(std::max(c, 16)), rows(std::max(r, 16))
{
    const std::size_t n = std::size_t(cols) * std::size_t(rows);
    for (auto* g : {&aR, &aG, &aB, &wet, &wet2, &aR2, &aG2, &aB2, &hR, &hG, &hB, &agitation, &mobH, &mobV})
        g->assign(n, 0.0f);
    pixels.assign(n * 4, 0);
    rowScratch.assign(std::size_t(cols), 0.0f);
}

double InkEngine::laneY(int k)
{
    double y = 0.5;
    // Lanes alternate above and below the middle: 0 to 4 give 0.5, 0.35, 0.65, 0.2 and 0.8. From
    // lane 5 on the clamp takes over, so odd lanes share 0.08 and even ones 0.92.
    if (k > 0)
        y = (k % 2 == 1) ? 0.5 - 0.15 * double((k + 1) / 2) : 0.5 + 0.15 * double(k / 2);
    return std::clamp(y, 0.08, 0.92);
}

void InkEngine::reset()
{
    // The second buffers and the mobilities need no clearing, because flow() writes them in full
    // before reading them. The pixels keep the old picture until the next render().
    for (auto* g : {&aR, &aG, &aB, &wet, &agitation, &hR, &hG, &hB})
        std::fill(g->begin(), g->end(), 0.0f);
    mappedTotal = 0;
    // Forgetting the counts makes the next ingest() deposit every stroke again.
    depositedCounts.clear();
    pendingStirX.reset();
    lastStirX.reset();
    ++version;
}

void InkEngine::remap(std::int64_t total)
{
    if (total <= 0)
        return;
    if (mappedTotal < 1) {
        mappedTotal = total;
        return;
    }
    const double ratio = double(mappedTotal) / double(total);
    // Changes up to about 0.4 % are left alone without updating mappedTotal, so slow growth adds
    // up until it crosses the limit. This spares the ink a blurring resample for each small step.
    if (std::fabs(ratio - 1.0) <= 0.004)
        return;
    mappedTotal = total;
    // Going from 1000 to 2000 gives k = 2: column 10 now reads old column 20, and the right half
    // becomes blank.
    const float k = float(1.0 / ratio);
    for (auto* g : {&aR, &aG, &aB, &hR, &hG, &hB, &wet, &agitation})
        resampleGrid(*g, k);
    ++version;
}

void InkEngine::resampleGrid(std::vector<float>& grid, float k)
{
    for (int y = 0; y < rows; ++y) {
        float* row = grid.data() + std::size_t(y) * std::size_t(cols);
        // The row is overwritten as it is read, so the old values must come from a copy.
        std::copy(row, row + cols, rowScratch.begin());
        for (int x = 0; x < cols; ++x) {
            const float p = float(x) * k;
            // Compared before the conversion: a timeline that grew a millionfold must not
            // overflow the index.
            if (p < float(cols)) {
                const int i = int(p);
                const float f = p - float(i);
                row[x] =
                    (1.0f - f) * rowScratch[std::size_t(i)] + f * rowScratch[std::size_t(std::min(i + 1, cols - 1))];
            } else {
                row[x] = 0.0f;
            }
        }
    }
}

void InkEngine::ingest(const std::vector<Band>& bands)
{
    if (bands.size() > depositedCounts.size())
        depositedCounts.resize(bands.size(), 0);
    for (std::size_t k = 0; k < bands.size(); ++k) {
        const Band& band = bands[k];
        // Bands are matched by their place in the list, so the order must stay the same between
        // calls for the counts to fit.
        const int done = depositedCounts[k];
        const int n = int(band.strokes.size());
        // A shorter list only lowers the count: nothing is erased, and strokes added after that
        // are deposited as new.
        if (n < done) {
            depositedCounts[k] = n;
            continue;
        }
        if (n == done)
            continue;
        // Absorption is the complement of the colour: a pure red band takes away green and blue
        // and leaves red.
        const float kR = 1.0f - band.red;
        const float kG = 1.0f - band.green;
        const float kB = 1.0f - band.blue;
        const float wetness = band.live ? 1.0f : 0.28f;
        for (int i = done; i < n; ++i) {
            const float amp = std::clamp(band.strokes[std::size_t(i)], 0.0f, 1.0f);
            // Drops near silence, and NaN as well, which clamp passes through.
            if (!(amp > 0.02f))
                continue;
            // A single stroke goes to the start, which avoids dividing by zero. Otherwise the
            // first and last strokes land on the two ends, so stroke 2 of 5 sits halfway.
            const double x =
                n == 1 ? band.startFrac : band.startFrac + (band.endFrac - band.startFrac) * double(i) / double(n - 1);
            deposit(x, band.laneY, amp, kR, kG, kB, wetness);
        }
        depositedCounts[k] = n;
    }
}

void InkEngine::deposit(double x, double y, float amp, float kR, float kG, float kB, float wetness)
{
    const int cx = clampIndex(double(cols) * x, cols);
    const int cy = clampIndex(double(rows) * y, rows);
    // The width grows with loudness: 100 rows at full amplitude give int(7.5) = 7 cells each way.
    // The minimum of 1 keeps the divisions by rx2 and ry2 valid.
    const int rx = std::max(int(float(rows) * amp * 0.075f), 1);
    const int ry = std::max(int(bandHeightFrac * float(rows) * 0.5f + 0.5f), 1);
    const float s = depositStrength * amp;
    const float rx2 = float(rx * rx);
    const float ry2 = float(ry * ry);
    for (int dy = -ry; dy <= ry; ++dy) {
        const int yy = cy + dy;
        if (yy < 0 || yy >= rows)
            continue;
        for (int dx = -rx; dx <= rx; ++dx) {
            const int xx = cx + dx;
            if (xx < 0 || xx >= cols)
                continue;
            const float d = float(dy * dy) / ry2 + float(dx * dx) / rx2;
            if (d > 1.0f)
                continue;
            // Falls off from 1 at the centre to about 0.11 at the rim of the ellipse, where d is
            // 1.
            const float f = std::exp(-d / 0.45f);
            const std::size_t q = std::size_t(yy) * std::size_t(cols) + std::size_t(xx);
            const float r = s * kR * f, g = s * kG * f, b = s * kB * f;
            aR[q] += r;
            aG[q] += g;
            aB[q] += b;
            // The home layers get the same amounts, which makes this spot the place the ink
            // returns to.
            hR[q] += r;
            hG[q] += g;
            hB[q] += b;
            wet[q] = std::min(wet[q] + f * wetness, kMaxWet);
        }
    }
}

void InkEngine::moveShare(std::size_t from, std::size_t to, float m)
{
    // All amounts are taken before anything changes. Pigment is conserved by the move, while
    // wetness above the cap is lost.
    const float r = aR[from] * m, g = aG[from] * m, b = aB[from] * m, w = wet[from] * m;
    aR[from] -= r;
    aG[from] -= g;
    aB[from] -= b;
    wet[from] -= w;
    aR[to] += r;
    aG[to] += g;
    aB[to] += b;
    wet[to] = std::min(wet[to] + w, kMaxWet);
}

void InkEngine::applyStir()
{
    if (!pendingStirX) {
        // A step without a stir ends the gesture, so the next one starts fresh and does not smear
        // across the gap.
        lastStirX.reset();
        return;
    }
    const double x = *pendingStirX;
    const int col = clampIndex(x * double(cols), cols);
    const int R = stirRadiusCells;
    const float spread = 0.5f * float(R * R);
    const std::size_t W = std::size_t(cols);

    for (int dx = -R; dx <= R; ++dx) {
        const int c = col + dx;
        if (c < 0 || c >= cols)
            continue;
        // The weight is 1 under the cursor and exp(-2), about 0.14, at the edge of the radius.
        const float g = std::exp(-float(dx * dx) / spread);
        for (int y = 0; y < rows; ++y) {
            const std::size_t q = std::size_t(y) * W + std::size_t(c);
            wet[q] = std::min(wet[q] + g * stirWetness, kMaxWet);
            agitation[q] = std::min(agitation[q] + g * stirAgitation, 1.0f);
        }
    }

    const auto finish = [&] {
        lastStirX = x;
        pendingStirX.reset();
    };
    if (!lastStirX) {
        finish();
        return;
    }
    const float d = float((x - *lastStirX) * double(cols));
    // Too small a move has nothing to smear, and one beyond two radii counts as a jump. Both still
    // record the position for the next step.
    if (!(std::fabs(d) > 0.05f) || std::fabs(d) > 2.0f * float(R)) {
        finish();
        return;
    }

    const int dir = d > 0.0f ? 1 : -1;
    const float m = std::min(std::fabs(d) * smearGain, smearMax);
    const int lo = std::max(col - R, 0);
    const int hi = std::min(col + R, cols - 1);
    for (int y = 0; y < rows; ++y) {
        const std::size_t rowBase = std::size_t(y) * W;
        for (int step = 0; step <= hi - lo; ++step) {
            // Starts at the leading edge so that ink just pushed into a cell is not pushed on
            // again; in one pass it travels a single column.
            const int c = dir > 0 ? hi - step : lo + step;
            const int to = c + dir;
            // Ink at the border has nowhere to go and stays in its column.
            if (to < 0 || to >= cols)
                continue;
            moveShare(rowBase + std::size_t(c), rowBase + std::size_t(to), m);
        }
    }

    const float w = std::min(std::fabs(d) * swirlGain, swirlMax);
    if (w > 0.01f) {
        for (int dx = -R; dx <= R; ++dx) {
            const int c = col + dx;
            if (c < 0 || c >= cols)
                continue;
            // The sign follows the column's place on a sine wave, so neighbouring stretches swirl
            // opposite ways: positive moves ink down, negative up.
            const float v = w * std::sin(2.0f * float(M_PI) * swirlWaves * float(c) / float(cols)) *
                std::exp(-float(dx * dx) / spread);
            if (!(std::fabs(v) > 0.01f))
                continue;
            const float share = std::fabs(v);
            if (v > 0.0f) {
                // Runs against the direction of the move, again so that ink advances one row at
                // most.
                for (int y = rows - 2; y >= 0; --y)
                    moveShare(std::size_t(y) * W + std::size_t(c), std::size_t(y + 1) * W + std::size_t(c), share);
            } else {
                for (int y = 1; y < rows; ++y)
                    moveShare(std::size_t(y) * W + std::size_t(c), std::size_t(y - 1) * W + std::size_t(c), share);
            }
        }
    }
    finish();
}

void InkEngine::flow()
{
    const float kV = flowRate * verticalFlowScale;
    // kA is the extra that agitation adds: calm ink moves vertically at flowRate *
    // verticalFlowScale, fully agitated ink at flowRate * agitatedFlowScale.
    const float kA = flowRate * agitatedFlowScale - kV;
    const std::size_t n = wet.size();
    for (std::size_t q = 0; q < n; ++q) {
        // Cells at or below the threshold get no mobility, so dry ink gives nothing away, though
        // wet neighbours can still flow into it.
        const float m = wet[q] > dryThreshold ? std::min(wet[q], 1.0f) : 0.0f;
        mobH[q] = flowRate * m;
        mobV[q] = m * (kV + kA * std::min(agitation[q], 1.0f));
    }
    const std::size_t W = std::size_t(cols);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const std::size_t i = std::size_t(y) * W + std::size_t(x);
            // At a border the cell stands in for its missing neighbour, so the share that would
            // leave comes straight back and no pigment is lost.
            const std::size_t L = x > 0 ? i - 1 : i;
            const std::size_t Ri = x < cols - 1 ? i + 1 : i;
            const std::size_t U = y > 0 ? i - W : i;
            const std::size_t D = y < rows - 1 ? i + W : i;
            // A cell gives one share to each of its four sides. The rates must keep the sum of
            // these at 1 or less, or keep turns negative.
            const float keep = 1.0f - 2.0f * mobH[i] - 2.0f * mobV[i];
            const float hL = mobH[L], hR_ = mobH[Ri], vU = mobV[U], vD = mobV[D];
            // Results go to second buffers because each cell needs its neighbours' values from
            // before this step; the swaps below then avoid a copy.
            aR2[i] = keep * aR[i] + hL * aR[L] + hR_ * aR[Ri] + vU * aR[U] + vD * aR[D];
            aG2[i] = keep * aG[i] + hL * aG[L] + hR_ * aG[Ri] + vU * aG[U] + vD * aG[D];
            aB2[i] = keep * aB[i] + hL * aB[L] + hR_ * aB[Ri] + vU * aB[U] + vD * aB[D];
            wet2[i] = retention * (keep * wet[i] + hL * wet[L] + hR_ * wet[Ri] + vU * wet[U] + vD * wet[D]);
        }
    }
    aR.swap(aR2);
    aG.swap(aG2);
    aB.swap(aB2);
    wet.swap(wet2);
}

void InkEngine::step(bool active)
{
    if (!active)
        return;
    // Stirring comes before the flow so that freshly wetted cells already move in this step. While
    // inactive, a pending stir is kept.
    applyStir();
    flow();
    const std::size_t n = wet.size();
    for (std::size_t q = 0; q < n; ++q) {
        if (agitation[q] > 0.001f)
            agitation[q] *= agitationKeep;
        // Closes a fixed part of the gap to the home layer, wet or dry; a rate of 0.1 would leave
        // 90 % of it after one step.
        aR[q] += (hR[q] - aR[q]) * homingRate;
        aG[q] += (hG[q] - aG[q]) * homingRate;
        aB[q] += (hB[q] - aB[q]) * homingRate;
    }
    render();
    ++version;
}

void InkEngine::render()
{
    const std::size_t n = wet.size();
    const auto toByte = [](float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    // The first render always reports a change; later ones only if some byte differs. version
    // rises on each active step regardless.
    bool changed = !hasImage;
    for (std::size_t q = 0; q < n; ++q) {
        // Wet ink looks slightly lighter: wetness 1 adds 0.08, and from 1.25 up the sheen stays at
        // 0.1.
        const float sheen = std::min(wet[q] * 0.08f, 0.1f);
        std::uint8_t* px = pixels.data() + 4 * q;
        // Light through ink fades exponentially: absorption 0 shows bare paper, and about 0.69
        // halves it. Added strokes therefore darken without going below zero.
        const std::uint8_t r = toByte(paper[0] * std::exp(-aR[q]) + sheen);
        const std::uint8_t g = toByte(paper[1] * std::exp(-aG[q]) + sheen);
        const std::uint8_t b = toByte(paper[2] * std::exp(-aB[q]) + sheen);
        changed = changed || px[0] != r || px[1] != g || px[2] != b || px[3] != 255;
        px[0] = r;
        px[1] = g;
        px[2] = b;
        px[3] = 255;
    }
    pixelsChanged = changed;
    hasImage = true;
}

} // namespace sorv::sim
