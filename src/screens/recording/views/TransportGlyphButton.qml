import QtQuick
import Sorv.Look
import Sorv.Kit

// One button of the transport bar: its symbol in the transport press style, 44 × 44.
TransportButton {
    id: root

    property var look: ({ glyph: "", tint: "dim", enabled: false })
    property real glyphSize: 22
    property color sketchColor: SorvTheme.currentAccent

    enabled_: look.enabled
    implicitWidth: 44
    implicitHeight: 44

    TransportGlyph {
        anchors.fill: parent
        look: root.look
        glyphSize: root.glyphSize
        sketchColor: root.sketchColor
    }
}
