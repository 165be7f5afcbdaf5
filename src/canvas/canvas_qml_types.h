#pragma once

namespace sorv {

// Registers the canvas's Quick items under "Sorv.Canvas" 1.0: BrushWaveformView and
// WaterfallTimelineItem. Called once per process, before any engine loads a file that
// imports the module.
void registerCanvasQmlTypes();

} // namespace sorv
