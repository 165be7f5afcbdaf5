import QtQuick
import Sorv.Look
import Sorv.Kit

// The record button's disc: a 34-point circle in the palette's danger colour that glows and
// carries a small stop square while a take runs, and fades while nothing can be recorded.
Item {
    id: root
    objectName: "recordDisc"

    property bool recording: false
    // Nothing can be recorded: the tape hasn't arrived or couldn't be read, or the library can't
    // keep a take.
    property bool dimmed: false
    // The cluster's disc casts a dark shadow when idle; the bar's has none.
    property bool idleShadow: false

    implicitWidth: 44
    implicitHeight: 44
    opacity: dimmed ? 0.35 : 1

    Rectangle {
        anchors.centerIn: parent
        width: 34 + 2 * 10; height: width; radius: width / 2
        color: SorvTheme.danger
        opacity: root.recording ? 0.22 : 0
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }
    Rectangle {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 4
        width: 34; height: 34; radius: 17
        color: "black"
        opacity: root.idleShadow && !root.recording ? 0.3 : 0
    }
    Rectangle {
        anchors.centerIn: parent
        width: 34; height: 34; radius: 17
        color: SorvTheme.danger
    }
    QXIcon {
        anchors.centerIn: parent
        width: 12; height: 12
        symbol: "stop.fill"
        color: "white"
        opacity: root.recording ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }
}
