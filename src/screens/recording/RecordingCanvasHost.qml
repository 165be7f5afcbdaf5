import QtQuick
import Sorv.Canvas
import Sorv.Recording

// The recording screen's canvas host: the vibe's background, the canvas (padded 16 points left
// and right, 12 top and bottom) under the zoom-pan gesture, and the screen's keys. `canvas` is
// the host's model: its frame tick steps the simulations and eases the camera, and it handles
// whatever the canvas, the gesture and the timeline strip report.
Item {
    id: root

    property var session
    property var engine
    property var tweaks
    readonly property alias canvas: model
    readonly property alias view: view
    readonly property alias gesture: gesture

    RecordingCanvas {
        id: model
        session: root.session ?? null
        engine: root.engine ?? null
        tweaks: root.tweaks ?? null
    }

    Rectangle {
        objectName: "vibeBackground"
        anchors.fill: parent
        color: model.background
    }

    // Under the canvas and 30 points beyond it on every side, where a wheel may begin a scroll
    // or a zoom; it watches the window's touches wherever they land.
    ZoomPanGestureItem {
        id: gesture
        anchors.fill: view
        anchors.margins: -30
        hook: view
        canvas: model
    }

    BrushWaveformView {
        id: view
        objectName: "recordingCanvas"
        anchors {
            fill: parent
            leftMargin: 16
            rightMargin: 16
            topMargin: 12
            bottomMargin: 12
        }
        source: model
        onFrameTick: date => model.frameTick(date)
        onTapped: (fx, fy) => model.tap(fx, fy)
        onScrubStarted: (fx, fy) => model.scrubStart(fx, fy)
        onScrubChanged: (fx, fy) => model.scrubChange(fx, fy)
        onScrubEnded: model.scrubEnd()
        onLoopStartDragged: frac => model.loopStartDragged(frac)
        onLoopEndDragged: frac => model.loopEndDragged(frac)
    }

    // The screen's keys work without anything visible; a focused text field keeps its letters
    // and spaces (it takes the shortcut-override first).
    Shortcut {
        sequence: "Space"
        onActivated: model.shortcut(" ")
    }
    Shortcut {
        sequence: "R"
        onActivated: model.shortcut("r")
    }
    Shortcut {
        sequence: "W"
        onActivated: model.shortcut("w")
    }
}
