import QtQuick
import Sorv.Kit

// The transport buttons' press: the content shrinks to 0.86 and fades to 0.55 while pressed,
// on a quick spring. Put the button's glyph inside. Tab reaches it (shown by a ring) and Return,
// Enter or Space press it.
KeyButton {
    id: root

    default property alias content: body.data
    readonly property alias pressed: area.pressed
    property bool enabled_: true

    implicitWidth: 44
    implicitHeight: 44
    active: enabled_

    Item {
        id: body
        anchors.fill: parent
        scale: area.pressed ? 0.86 : 1
        opacity: area.pressed ? 0.55 : 1
        Behavior on scale { SpringAnimation { spring: 5; damping: 0.35; epsilon: 0.002 } }
        Behavior on opacity { SpringAnimation { spring: 5; damping: 0.35; epsilon: 0.002 } }
    }
    MouseArea { id: area; anchors.fill: parent; enabled: root.enabled_; onClicked: root.clicked() }
}
