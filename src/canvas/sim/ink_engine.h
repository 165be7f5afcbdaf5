#pragma once

// The strata vibe's watercolour paper: a small fluid-and-pigment grid. Layers lay blots of
// pigment along their lanes; wet paint bleeds and dries, pigment drifts back toward where it
// was laid, and the moving cursor wets, smears and swirls the paint around it. After each step
// the grid is rendered into `pixels` (RGBX, cols × rows, row 0 at the top), which the canvas
// wraps into an image.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace sorv::sim {

class InkEngine {
public:
    struct Band {
        // Stroke amplitudes in timeline order, shared with the take they come from (a step reads
        // only the ones it has not laid yet), and what keeps them alive.
        std::span<const float> strokes;
        std::shared_ptr<const void> owner;
        float red = 0, green = 0, blue = 0; // the layer's sRGB colour
        double startFrac = 0;
        double endFrac = 0;
        double laneY = 0.5;
        bool live = false;
    };

    InkEngine(int cols, int rows);

    // The lane of the k-th band: 0.5, 0.35, 0.65, 0.2, 0.8, 0.08, 0.92, … clamped to [0.08, 0.92].
    static double laneY(int k);

    void reset();
    void remap(std::int64_t totalFrames);
    void ingest(const std::vector<Band>& bands);
    // One simulation step and a rendering when `active`; nothing at all otherwise.
    void step(bool active);

    void deposit(double x, double y, float amp, float kR, float kG, float kB, float wetness);
    void applyStir();
    void render();

    int cols;
    int rows;
    std::uint64_t version = 0;
    std::vector<float> aR, aG, aB;
    std::vector<float> wet, wet2;
    std::vector<float> aR2, aG2, aB2;
    std::vector<float> hR, hG, hB;
    bool hasImage = false; // `pixels` holds a rendering
    // The last rendering changed `pixels` (the paper has settled when it no longer does).
    bool pixelsChanged = true;
    std::vector<std::uint8_t> pixels;
    std::vector<int> depositedCounts;

    float flowRate = 0.085f;
    float retention = 0.985f;
    float dryThreshold = 0.02f;
    float depositStrength = 1.15f;
    float bandHeightFrac = 0.05f;
    float verticalFlowScale = 0.2f;
    float agitatedFlowScale = 1.4f;
    float homingRate = 0.01f;
    float paper[3] = {0.93f, 0.90f, 0.84f};
    std::int64_t mappedTotal = 0;
    float stirWetness = 0.38f;
    int stirRadiusCells = 5;
    float smearGain = 0.09f;
    float smearMax = 0.35f;
    float stirAgitation = 0.55f;
    float agitationKeep = 0.93f;
    float swirlWaves = 9.0f;
    float swirlGain = 0.05f;
    float swirlMax = 0.3f;
    std::vector<float> agitation;
    std::optional<double> pendingStirX;
    std::optional<double> lastStirX;

private:
    void resampleGrid(std::vector<float>& grid, float k);
    void flow();
    // Moves the share `m` of pigment and water from cell `from` to cell `to`.
    void moveShare(std::size_t from, std::size_t to, float m);

    std::vector<float> mobH, mobV, rowScratch;
};

} // namespace sorv::sim
