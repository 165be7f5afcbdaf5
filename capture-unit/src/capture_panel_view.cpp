/*
 * Draws the panel with cairo and maps pointer positions to its parts. PanelLayout::forSize() turns
 * a panel size into rectangles, and hitTest() and drawPanel() both work from such a layout, so a
 * click finds what was drawn as long as both get the same size. drawPanel() paints back to front:
 * background, takes strip, then the row of controls. Texts, colours and opacities come from the
 * model.
 */
#include "capture_panel_view.h"

#include <algorithm>
#include <string>

namespace sorv::capture {

namespace {

constexpr double kInset = 14;
constexpr double kSpacing = 10;
constexpr double kStripHeight = 190;
constexpr double kRowHeight = 44;
// Twelve segments 4 wide and eleven gaps of 2 make 70; the width 4 and step 6 in drawPanel() must
// change with it.
constexpr double kMeterWidth = 12 * 4 + 11 * 2;

void setColour(cairo_t* cr, const Rgba& c, double opacity = 1.0)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * opacity);
}

void setFont(cairo_t* cr, double size, bool bold)
{
    cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// Text centred in `box` (or left-aligned at its left edge).
void drawText(cairo_t* cr, const std::string& text, const PanelRect& box, bool centred)
{
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    // Subtracting the bearings centres the inked glyphs rather than the pen origin. The extents
    // depend on the current font, so the caller sets it first.
    const double x = centred ? box.x + (box.w - extents.width) / 2 - extents.x_bearing : box.x;
    const double y = box.y + (box.h - extents.height) / 2 - extents.y_bearing;
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

void strokeBorder(cairo_t* cr, const PanelRect& box, const Rgba& colour, double opacity)
{
    cairo_set_line_width(cr, 1.5);
    // Cairo centres a stroke on its path, so an inset of 0.75, half the line width, keeps the
    // border inside the box.
    cairo_rectangle(cr, box.x + 0.75, box.y + 0.75, box.w - 1.5, box.h - 1.5);
    setColour(cr, colour, opacity);
    cairo_stroke(cr);
}

void drawTakes(cairo_t* cr, const CapturePanelModel& model, const PanelRect& strip)
{
    cairo_save(cr);
    cairo_rectangle(cr, strip.x, strip.y, strip.w, strip.h);
    cairo_clip(cr);
    cairo_translate(cr, strip.x, strip.y);
    const double w = strip.w;
    const double h = strip.h;
    setColour(cr, PanelColour::strip);
    cairo_paint(cr);
    // At least 1, so an empty timeline does not divide by zero.
    const double total = double(std::max<int64_t>(model.timelineFrames(), 1));
    const double baseline = h - 6;
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (const CaptureRecorder::TakeSnapshot& take : model.takes) {
        const size_t n = take.levels.size();
        if (n == 0)
            continue;
        // Coloured by the take's own index, not its place in the list: takeSnapshots() leaves out
        // takes with no frames, and the others must keep their colours.
        const Rgba colour = CapturePanelModel::takeColour(take.index);
        const double x0 = double(take.startFrames) / total * w;
        const double x1 = double(take.endFrames) / total * w;
        const double width = std::max(x1 - x0, 1.0);
        // A single level would make n - 1 a zero divisor, so it sits at the take's start.
        auto pointX = [&](size_t k) { return n == 1 ? x0 : x0 + width * double(k) / double(n - 1); };
        // With h = 190 the baseline is at 184, and a level of 1 reaches 184 - 155.8 = 28.2.
        auto pointY = [&](size_t k) { return baseline - h * 0.82 * std::clamp(double(take.levels[k]), 0.0, 1.0); };
        cairo_move_to(cr, x0, baseline);
        for (size_t k = 0; k < n; ++k)
            cairo_line_to(cr, pointX(k), pointY(k));
        cairo_line_to(cr, x0 + width, baseline);
        cairo_close_path(cr);
        setColour(cr, colour, 0.30);
        cairo_fill(cr);
        // cairo_fill() consumed the path, so the curve is built again, this time without the sides
        // and baseline.
        cairo_move_to(cr, pointX(0), pointY(0));
        for (size_t k = 1; k < n; ++k)
            cairo_line_to(cr, pointX(k), pointY(k));
        cairo_set_line_width(cr, 1.2);
        setColour(cr, colour, 0.85);
        cairo_stroke(cr);
    }
    const double headX = double(model.headFrames) / total * w;
    cairo_move_to(cr, headX, 0);
    cairo_line_to(cr, headX, h);
    cairo_set_line_width(cr, 1.5);
    setColour(cr, model.headColour(), 0.90);
    cairo_stroke(cr);
    cairo_restore(cr);

    cairo_set_line_width(cr, 1.0);
    cairo_rectangle(cr, strip.x + 0.5, strip.y + 0.5, strip.w - 1, strip.h - 1);
    setColour(cr, PanelColour::muted, 0.35);
    cairo_stroke(cr);
}

void drawArm(cairo_t* cr, const CapturePanelModel& model, const PanelRect& box)
{
    const CapturePanelModel::ArmLook look = model.armButton();
    strokeBorder(cr, box, look.button.border, 1.0);
    setFont(cr, 14, true);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, look.button.text.c_str(), &extents);
    const double contentWidth = 12 + 8 + extents.x_advance;
    const double left = box.x + (box.w - contentWidth) / 2;
    cairo_rectangle(cr, left, box.y + (box.h - 12) / 2, 12, 12);
    setColour(cr, look.square);
    cairo_fill(cr);
    setColour(cr, look.button.textColour);
    drawText(cr, look.button.text, {left + 20, box.y, extents.x_advance, box.h}, false);
}

void drawButton(cairo_t* cr, const CapturePanelModel::ButtonLook& look, const PanelRect& box)
{
    strokeBorder(cr, box, look.border, look.opacity);
    setFont(cr, 13, true);
    setColour(cr, look.textColour, look.opacity);
    drawText(cr, look.text, box, true);
}

} // namespace

// Arm and time are placed from the left edge, the other controls from the right, so extra width
// opens between time and meter. At 480 × 320 the content is 452 wide, the top is 14 + (320 - 28 -
// 244) / 2 = 38, the row starts at 238, and send sits at x = 316 with the meter at 236.
PanelLayout PanelLayout::forSize(double width, double height)
{
    PanelLayout layout;
    const double contentWidth = std::max(width - 2 * kInset, 1.0);
    const double contentHeight = kStripHeight + kSpacing + kRowHeight;
    const double top = kInset + std::max((height - 2 * kInset - contentHeight) / 2, 0.0);
    layout.strip = {kInset, top, contentWidth, kStripHeight};
    const double rowY = top + kStripHeight + kSpacing;
    const double right = kInset + contentWidth;
    layout.arm = {kInset, rowY, 96, kRowHeight};
    layout.time = {kInset + 96 + kSpacing, rowY, 92, kRowHeight};
    layout.clear = {right - 56, rowY, 56, kRowHeight};
    layout.send = {layout.clear.x - kSpacing - 84, rowY, 84, kRowHeight};
    layout.meter = {layout.send.x - kSpacing - kMeterWidth, rowY + (kRowHeight - 12) / 2, kMeterWidth, 12};
    return layout;
}

// The time and meter areas answer none. In a panel so narrow that buttons overlap, the first match
// wins, so arm comes before send and clear.
PanelHit hitTest(const PanelLayout& layout, double x, double y)
{
    if (layout.strip.contains(x, y))
        return PanelHit::strip;
    if (layout.arm.contains(x, y))
        return PanelHit::arm;
    if (layout.send.contains(x, y))
        return PanelHit::send;
    if (layout.clear.contains(x, y))
        return PanelHit::clear;
    return PanelHit::none;
}

void drawPanel(cairo_t* cr, const CapturePanelModel& model, double width, double height)
{
    const PanelLayout layout = PanelLayout::forSize(width, height);
    cairo_save(cr);
    setColour(cr, PanelColour::background);
    cairo_paint(cr);
    drawTakes(cr, model, layout.strip);
    drawArm(cr, model, layout.arm);

    setFont(cr, 13, true);
    setColour(cr, model.timeColour());
    drawText(cr, model.timeText(), layout.time, false);

    const auto segments = model.meter();
    for (size_t i = 0; i < segments.size(); ++i) {
        cairo_rectangle(cr, layout.meter.x + double(i) * 6, layout.meter.y, 4, 12);
        setColour(cr, segments[i].colour);
        cairo_fill(cr);
    }
    drawButton(cr, model.sendButton(), layout.send);
    drawButton(cr, model.clearButton(), layout.clear);
    cairo_restore(cr);
}

} // namespace sorv::capture
