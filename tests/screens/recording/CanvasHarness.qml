import QtQuick
import Sorv.Recording

// The canvas host and the bottom bar at an offset inside a larger window (so that touches can
// land far outside the canvas), with a text field to take the keyboard focus.
Item {
    id: root

    property var canvas
    readonly property alias host: host
    readonly property alias bar: bar
    readonly property alias field: field

    width: 560
    height: 400

    RecordingCanvasHost {
        id: host
        x: 100
        y: 40
        width: 360
        height: 300
        canvas: root.canvas
    }

    RecordingBottomBar {
        id: bar
        anchors { left: host.left; right: host.right; bottom: host.bottom }
        canvas: root.canvas
    }

    TextInput {
        id: field
        x: 4
        y: 4
        width: 80
        height: 20
    }
}
