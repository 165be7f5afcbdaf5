import QtQuick
import Sorv.Canvas
import Sorv.Look

// The timeline strip at the top of the recording screen's bottom bars. It reports scrubs and
// loop-point drags; the screen feeds the new values back.
// Qt 6.4's qmllint knows no qint64, so it can't type the alias of the strip's `totalSamples`.
Item { // qmllint disable alias
    id: root

    property alias totalSamples: strip.totalSamples
    property alias cursorFrac: strip.cursorFrac
    property alias windowCentre: strip.windowCentre
    property alias windowWidth: strip.windowWidth
    property alias regionStart: strip.regionStart
    property alias regionEnd: strip.regionEnd
    property alias regionActive: strip.regionActive
    property alias layerSource: strip.layerSource
    property alias layerRevision: strip.layerRevision
    readonly property alias strip: strip

    signal scrub(real fraction)
    signal regionStartChange(real fraction)
    signal regionEndChange(real fraction)

    implicitHeight: 30

    WaterfallTimelineItem {
        id: strip
        anchors.fill: parent
        surfaceColor: SorvTheme.surface
        mutedColor: SorvTheme.muted
        accentColor: SorvTheme.currentAccent
        foamColor: SorvTheme.currentFoam
        onScrub: fraction => root.scrub(fraction)
        onRegionStartChange: fraction => root.regionStartChange(fraction)
        onRegionEndChange: fraction => root.regionEndChange(fraction)
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: SorvTheme.border
    }
}
