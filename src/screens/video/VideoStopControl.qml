import QtQuick
import Sorv.Look
import Sorv.Kit

// The stop control at the canvas's top trailing corner while the screen's video records: a red
// square on a dark plate. A press stops the capture.
Item {
    id: root

    signal stopRequested()

    objectName: "videoStopControl"
    width: 56
    height: 40
    Accessible.role: Accessible.Button
    Accessible.name: "Stop video export"
    Accessible.onPressAction: root.press()

    function press() {
        KitServices.haptics.softImpact()
        root.stopRequested()
    }

    // Black at 0.65, 4 pt down, spread like a 10 pt blur.
    SorvShadow { radius: 10 }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Qt.rgba(0, 0, 0, 0.55)
    }
    Rectangle {
        anchors.centerIn: parent
        width: 16
        height: 16
        radius: 3
        color: SorvTheme.danger
    }
    MouseArea { anchors.fill: parent; onClicked: root.press() }
}
