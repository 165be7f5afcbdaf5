import QtQuick
import Sorv.Look

// The kit's thin progress bar: a fill for a known fraction, or a sheen sweeping once every
// 1.4 s (from absolute time, so all bars move in step) while `fraction` is undefined.
Item {
    id: bar

    property var fraction
    property color tint: "white"

    implicitHeight: 6
    clip: true

    QXWorkBarModel {
        id: model
        fraction: bar.fraction
        barWidth: bar.width
        barHeight: bar.height
    }

    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.35) }
    Rectangle { anchors.fill: parent; color: bar.tint; opacity: 0.14 }

    Rectangle {
        visible: model.hasFraction
        height: parent.height
        width: model.fillWidth
        color: bar.tint
        Behavior on width { NumberAnimation { duration: 120; easing.type: Easing.Linear } }
    }

    Rectangle {
        id: sheen
        visible: !model.hasFraction
        height: parent.height
        width: model.sheenWidth
        color: bar.tint
    }

    FrameAnimation {
        running: !model.hasFraction && bar.visible
        onTriggered: sheen.x = model.sheenX(model.referenceSeconds())
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: model.shadeHeight
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.55) }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Progress"
    Accessible.description: model.accessibleValue
}
