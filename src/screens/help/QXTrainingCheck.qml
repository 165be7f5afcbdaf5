import QtQuick
import Sorv.Look
import Sorv.Kit

// A step's check square: filled in the accent with a mark when checked, a dim smaller square
// when not. The change springs (the sheet's reveal is what changes it).
Item {
    id: root

    property bool checked: false

    implicitWidth: 22
    implicitHeight: 22
    scale: checked ? 1 : 0.92
    Behavior on scale { SpringAnimation { spring: 6; damping: 0.35; epsilon: 0.005 } }

    Rectangle {
        anchors.fill: parent
        color: root.checked ? SorvTheme.currentAccent : Qt.rgba(0.58, 0.58, 0.58, 0.18)
    }
    QXIcon {
        anchors.centerIn: parent
        width: 11; height: 11
        symbol: "checkmark"
        color: SorvTheme.bg
        opacity: root.checked ? 1 : 0
        scale: root.checked ? 1 : 0.4
        Behavior on opacity { NumberAnimation { duration: 180 } }
        Behavior on scale { NumberAnimation { duration: 180 } }
    }
}
