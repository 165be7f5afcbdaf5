import QtQuick
import Sorv.Look
import Sorv.Kit

// The minimal layout's transport: play, the spatial pad and record, spread across the width.
Item {
    id: root

    required property var transport
    readonly property alias playButton: play
    readonly property alias recordButton: record
    readonly property alias pad: pad

    implicitHeight: 80
    implicitWidth: 320

    component GlassCircle: SorvGlass {
        anchors.fill: parent
        radius: width / 2
    }

    TransportButton {
        id: play
        objectName: "clusterPlay"
        width: 64; height: 64
        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        enabled_: root.transport?.clusterPlay.enabled ?? false
        accessibleName: root.transport?.clusterPlay.glyph === "stop.fill" ? "Pause" : "Play"
        onClicked: root.transport?.clusterPlayTap()
        GlassCircle {}
        TransportGlyph {
            anchors.centerIn: parent
            look: root.transport?.clusterPlay ?? ({ glyph: "", tint: "dim", enabled: false })
            glyphSize: 26
            sketchColor: root.transport?.sketchColor ?? SorvTheme.currentAccent
        }
    }

    SpatialPad {
        id: pad
        objectName: "spatialPad"
        anchors.centerIn: parent
        transport: root.transport
    }

    TransportButton {
        id: record
        objectName: "clusterRecord"
        width: 64; height: 64
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        enabled_: root.transport?.recordEnabled ?? false
        accessibleName: root.transport?.isOverdubbing ? "Stop recording" : "Record"
        onClicked: root.transport?.clusterRecord()
        GlassCircle {}
        RecordDisc {
            anchors.centerIn: parent
            recording: root.transport?.isOverdubbing ?? false
            dimmed: root.transport?.recordDimmed ?? false
            idleShadow: true
        }
    }
}
