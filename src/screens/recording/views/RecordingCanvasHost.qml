import QtQuick
import Sorv.Canvas
import Sorv.Look
import Sorv.Recording

// The recording screen's canvas host: the vibe's background, the canvas (padded 16 points left
// and right, 12 top and bottom, and ending `bottomInset` points above the host's bottom, where
// the bottom chrome lies) under the zoom-pan gesture, and the screen's keys. The canvas clips
// what it paints to its own frame: a zoomed picture, the loop region and the cursor line never
// reach the chrome. `canvas` is
// the host's model, made by the screen: its frame tick steps the screen's simulations and eases
// the camera, and it handles whatever the canvas, the gesture and the timeline strip report.
Item {
    id: root

    property RecordingCanvas canvas
    // The height of the chrome over the host's bottom edge (the timeline strip, the moons and
    // the transport).
    property real bottomInset: 0
    readonly property alias view: view
    readonly property alias gesture: gesture

    // The vibe's background: around the canvas, and under it only while the canvas does not cover
    // its frame with an opaque picture of its own (painted over this colour). Every pixel drawn
    // under the canvas is drawn again at each of its frames, which a GPU the processor emulates
    // pays for in full.
    readonly property color background: root.canvas ? root.canvas.background : "black"
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: view.top }
        color: root.background
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: view.bottom; bottom: parent.bottom }
        color: root.background
    }
    Rectangle {
        anchors { left: parent.left; right: view.left; top: view.top; bottom: view.bottom }
        color: root.background
    }
    Rectangle {
        anchors { left: view.right; right: parent.right; top: view.top; bottom: view.bottom }
        color: root.background
    }
    Rectangle {
        anchors.fill: view
        visible: !view.opaqueCover
        color: root.background
    }

    // Under the canvas and 30 points beyond it on every side, where a wheel may begin a scroll
    // or a zoom; it watches the window's touches wherever they land.
    ZoomPanGestureItem {
        id: gesture
        anchors.fill: view
        anchors.margins: -30
        hook: view
        canvas: root.canvas
    }

    BrushWaveformView {
        id: view
        objectName: "recordingCanvas"
        anchors {
            fill: parent
            leftMargin: 16
            rightMargin: 16
            topMargin: 12
            bottomMargin: 12 + root.bottomInset
        }
        clip: true
        source: root.canvas
        backdrop: root.background
        onFrameTick: date => root.canvas && root.canvas.frameTick(date)
        onTapped: (fx, fy) => root.canvas && root.canvas.input.tap(fx, fy)
        onScrubStarted: (fx, fy) => root.canvas && root.canvas.input.scrubStart(fx, fy)
        onScrubChanged: (fx, fy) => root.canvas && root.canvas.input.scrubChange(fx, fy)
        onScrubEnded: root.canvas && root.canvas.input.scrubEnd()
        onLoopStartDragged: frac => root.canvas && root.canvas.input.loopStartDragged(frac)
        onLoopEndDragged: frac => root.canvas && root.canvas.input.loopEndDragged(frac)
    }

    // The part of the timeline whose tape is still on its way from the disk lies under a veil of
    // the background, edged where the tape has come to; it lifts as the tape arrives. It takes
    // no input: the canvas under it answers as ever.
    Item {
        id: arrivalVeil
        objectName: "tapeArrivalVeil"
        readonly property real edgePad: 10
        readonly property real front: Math.max(0, Math.min(view.width, edgePad + Math.max(view.width - 2 * edgePad, 1)
                                                   * (root.canvas ? root.canvas.tapeArrivedInView : 1)))
        visible: root.canvas ? root.canvas.tapeArriving : false
        x: view.x + front
        y: view.y
        width: view.width - front
        height: view.height
        Rectangle {
            anchors.fill: parent
            color: root.background
            opacity: 0.82
        }
        Rectangle {
            visible: arrivalVeil.front > 0
            width: 2
            height: parent.height
            color: SorvTheme.currentAccent
        }
    }

    // The screen's keys work without anything visible; a focused text field keeps its letters
    // and spaces (it takes the shortcut-override first).
    Shortcut {
        sequence: "Space"
        onActivated: root.canvas && root.canvas.input.shortcut(" ")
    }
    Shortcut {
        sequence: "R"
        onActivated: root.canvas && root.canvas.input.shortcut("r")
    }
    Shortcut {
        sequence: "W"
        onActivated: root.canvas && root.canvas.input.shortcut("w")
    }
}
