import QtQuick
import Sorv.Look
import Sorv.Kit
import Sorv.Recording

// The spatial panel over the canvas while the pad is held: hairlines through the centre and a
// moon disc that travels with the pad, smaller and thinner towards the edge, turned towards where
// it points. It only displays.
Item {
    id: root

    property var session: null
    property var engine: null
    // The picked take colour, else the sketch's colour.
    property color tint: SorvTheme.currentAccent
    readonly property alias model: overlay
    readonly property bool shown: overlay.shown

    enabled: false
    implicitWidth: 240
    implicitHeight: 240
    visible: opacity > 0
    opacity: overlay.shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

    SpatialOverlayModel {
        id: overlay
        services: KitServices
        session: root.session
        engine: root.engine
    }

    Rectangle {
        id: panel
        objectName: "spatialPanel"
        anchors.centerIn: parent
        width: 240; height: 240
        radius: 28
        color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.97)
        border.width: 1.5
        border.color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.45)
        scale: overlay.shown ? 1 : 0.9
        Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
        SorvShadow { radius: panel.radius; strength: 0.5; blur: 24; offsetY: 8 }

        Rectangle {
            anchors.centerIn: parent
            width: 200; height: 1
            color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.14)
        }
        Rectangle {
            anchors.centerIn: parent
            width: 1; height: 200
            color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.14)
        }
        MoonDisc {
            objectName: "spatialDisc"
            x: panel.width / 2 - width / 2 + overlay.discOffset.x
            y: panel.height / 2 - height / 2 + overlay.discOffset.y
            diameter: overlay.discDiameter
            phase: overlay.discPhase
            rotation: overlay.discAngle
            accent: root.tint
        }
    }
}
