import QtQuick
import Sorv.Canvas
import Sorv.Look
import Sorv.Recording

// The bottom of the recording screen: the timeline strip over the transport. The minimal
// variant holds the strip and the transport cluster; the full one the strip, the moon row on
// its glass capsule and the transport bar. While this sketch's screen video records, its
// interface option can force the minimal variant (1) or hide the bar (2).
Item {
    id: root

    // The canvas host's model (RecordingCanvas): feeds the strip and takes its reports.
    property var canvas
    property bool minimalUI: true
    property bool capturingHere: false
    property int videoUI: 0
    // What the transport slot shows (built by its owner).
    property Component transport
    // What the moon row reads (see MoonMenuRow); without moons the full layout shows no row.
    property MoonMenus moons: null
    property TransportControls transportControls: null
    property MoonMenuState menuState: null
    property var sheetHost: null

    readonly property bool hidden: capturingHere && videoUI === 2
    readonly property bool minimal: minimalUI || (capturingHere && videoUI === 1)
    readonly property alias strip: strip

    visible: !hidden
    implicitHeight: hidden ? 0 : column.implicitHeight

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        spacing: 0

        Item {
            width: parent.width
            height: strip.implicitHeight + 8
            WaterfallTimeline {
                id: strip
                objectName: "timelineStrip"
                anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 16; rightMargin: 16 }
                height: implicitHeight
                // Qt 6.4's qmllint knows no qint64, so it can't type the strip's `totalSamples`.
                totalSamples: root.canvas ? root.canvas.timelineFrames : 1 // qmllint disable type
                cursorFrac: root.canvas ? root.canvas.cursorFrac : undefined
                windowCentre: root.canvas ? root.canvas.windowCentre : 0.5
                windowWidth: root.canvas ? root.canvas.windowWidth : 1
                regionStart: root.canvas ? root.canvas.regionStart : 0
                regionEnd: root.canvas ? root.canvas.regionEnd : 1
                regionActive: root.canvas ? root.canvas.regionActive : false
                layerSource: root.canvas ?? null
                layerRevision: root.canvas ? root.canvas.layerRevision : 0
                onScrub: fraction => root.canvas && root.canvas.input.stripSeek(fraction)
                onRegionStartChange: fraction => root.canvas && root.canvas.input.stripLoopStart(fraction)
                onRegionEndChange: fraction => root.canvas && root.canvas.input.stripLoopEnd(fraction)
            }
            // The strip's part whose tape is still on its way, veiled as on the canvas.
            Item {
                id: stripVeil
                objectName: "stripArrivalVeil"
                readonly property real front: strip.width * (root.canvas ? root.canvas.tapeArrivedFrac : 1)
                visible: root.canvas ? root.canvas.tapeArriving : false
                x: strip.x + front
                y: strip.y
                width: strip.width - front
                height: strip.height
                Rectangle {
                    anchors.fill: parent
                    color: SorvTheme.bg
                    opacity: 0.82
                }
                Rectangle {
                    width: 2
                    height: parent.height
                    color: SorvTheme.currentAccent
                }
            }
        }

        MoonCapsule {
            visible: !root.minimal && root.moons !== null
            width: parent.width
            height: visible ? implicitHeight : 0
            moons: root.moons
            transport: root.transportControls
            menuState: root.menuState
            sheetHost: root.sheetHost
        }

        Item {
            visible: root.transport !== null
            width: parent.width
            height: visible ? transportLoader.implicitHeight + (root.minimal ? 6 : 28) : 0
            Loader {
                id: transportLoader
                objectName: "transportSlot"
                anchors {
                    left: parent.left; right: parent.right; top: parent.top
                    leftMargin: root.minimal ? 24 : 0; rightMargin: root.minimal ? 24 : 0
                    topMargin: root.minimal ? 0 : 14
                }
                sourceComponent: root.transport
            }
        }
    }
}
