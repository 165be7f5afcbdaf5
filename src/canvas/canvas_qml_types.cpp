/*
 * Makes the canvas's two Quick items available to QML, both under the same module name and
 * version.
 */
#include "canvas/canvas_qml_types.h"

#include "canvas/brush_waveform_view.h"
#include "canvas/waterfall_timeline_item.h"

#include <QtQml/qqml.h>

namespace sorv {

void registerCanvasQmlTypes()
{
    qmlRegisterType<BrushWaveformView>("Sorv.Canvas", 1, 0, "BrushWaveformView");
    qmlRegisterType<WaterfallTimelineItem>("Sorv.Canvas", 1, 0, "WaterfallTimelineItem");
}

} // namespace sorv
