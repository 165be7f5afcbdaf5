import QtQuick
import Sorv.Look
import Sorv.Kit

// A transport symbol in one of the transport tints ("accent", "muted", "dim", "sketch"), with its
// drop shadow. `look` is a {glyph, tint, enabled} map of the transport controls.
Item {
    id: root

    property var look: ({ glyph: "", tint: "dim", enabled: false })
    property real glyphSize: 22
    property color sketchColor: SorvTheme.currentAccent

    function tintColor(tint) {
        switch (tint) {
        case "accent": return SorvTheme.currentAccent
        case "muted": return SorvTheme.muted
        case "sketch": return root.sketchColor
        }
        return Qt.rgba(SorvTheme.muted.r, SorvTheme.muted.g, SorvTheme.muted.b, 0.3)
    }

    implicitWidth: 44
    implicitHeight: 44

    // The shadow: black at 0.65, blurred by 10 (reaching 15 past the glyph), 4 down.
    QXIcon {
        objectName: "glyphShadow"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 4
        width: root.glyphSize + 2 * 15; height: width
        blur: 10
        symbol: root.look.glyph
        color: Qt.rgba(0, 0, 0, 0.65)
        visible: root.look.glyph !== ""
    }
    QXIcon {
        objectName: "glyph"
        anchors.centerIn: parent
        width: root.glyphSize; height: root.glyphSize
        symbol: root.look.glyph
        color: root.tintColor(root.look.tint)
        visible: root.look.glyph !== ""
    }
}
