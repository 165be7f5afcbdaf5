import QtQuick
import Sorv.Kit

// A soft drop shadow under a rounded shape the size of its parent: the shape blurred by `blur`
// (ShadowRingsModel's rings), at `strength`, moved down by `offsetY`. Put it first among the
// shape's children (or as a sibling before it) so it lies beneath.
Item {
    id: root

    property color color: "black"
    property real strength: 0.65
    property real blur: 10
    property real offsetY: 4
    property real radius: 0

    anchors.fill: parent
    z: -1

    ShadowRingsModel {
        id: shadow
        blur: root.blur
        strength: root.strength
    }

    Repeater {
        model: shadow.rings
        // qmllint disable unqualified
        Rectangle {
            required property var modelData
            readonly property real reach: modelData.reach
            visible: root.width + 2 * reach > 0 && root.height + 2 * reach > 0
            x: -reach
            y: root.offsetY - reach
            width: root.width + 2 * reach
            height: root.height + 2 * reach
            radius: Math.max(0, root.radius + reach)
            color: root.color
            opacity: modelData.opacity
        }
        // qmllint enable unqualified
    }
}
