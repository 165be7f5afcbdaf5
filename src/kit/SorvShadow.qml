import QtQuick

// A soft drop shadow under a rounded shape the size of its parent: layered translucent rounded
// rectangles spread over `blur`, moved down by `offsetY`. Put it first among the shape's children
// (or as a sibling before it) so it lies beneath.
Item {
    id: root

    property color color: "black"
    property real strength: 0.65
    property real blur: 10
    property real offsetY: 4
    property real radius: 0

    anchors.fill: parent
    z: -1

    Repeater {
        model: 4
        Rectangle {
            required property int index
            readonly property real spread: index * root.blur / 4
            x: -spread
            y: root.offsetY - spread
            width: root.width + 2 * spread
            height: root.height + 2 * spread
            radius: root.radius + spread
            color: root.color
            opacity: root.strength / (4 + index * 3)
        }
    }
}
