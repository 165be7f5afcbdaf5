import QtQuick
import Sorv.Kit

// A soft drop shadow under a rounded shape the size of its parent: the shape blurred by `blur`
// (a Gaussian of deviation blur / 2), at `strength`, moved down by `offsetY`, drawn as one picture
// (RoundedShadow). Put it first among the shape's children (or as a sibling before it) so it lies
// beneath.
Item {
    id: root

    property color color: "black"
    property real strength: 0.65
    property real blur: 10
    property real offsetY: 4
    property real radius: 0

    anchors.fill: parent
    z: -1

    RoundedShadow {
        objectName: "shadowPicture"
        visible: root.blur > 0 && root.strength > 0 && root.width > 0 && root.height > 0
        x: -reach
        y: root.offsetY - reach
        width: root.width + 2 * reach
        height: root.height + 2 * reach
        blur: root.blur
        radius: root.radius
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a * root.strength)
    }
}
