pragma ComponentBehavior: Bound
import QtQuick
import Sorv.Look
import Sorv.Kit
import Sorv.Recording

// The transport under the bottom bar. Minimal: play, the spatial pad and record. Full: the time
// readout and the glass capsule of seven buttons (the moon row sits on the bottom bar's capsule). A right-click on its
// background offers what a long press on the input moon does: the audio settings.
Item {
    id: root

    required property var transport
    property var sheetHost: null
    property bool minimal: true
    // The elapsed time ("m:ss"), written by the frame tick.
    property string currentTimeText: "0:00"
    readonly property var barButtons: buttonRow.children
    readonly property alias cluster: clusterItem

    // A readout figure over its soft shadow (black at 0.65, blurred by 10, 4 down), as the
    // transport glyphs have.
    component ReadoutText: Item {
        property alias text: face.text
        property alias color: face.color
        implicitWidth: face.implicitWidth
        implicitHeight: face.implicitHeight
        QXTextShadow {
            objectName: "readoutShadow"
            x: -reach
            y: 4 - reach
            width: implicitWidth
            height: implicitHeight
            text: face.text
            font: face.font
            color: Qt.rgba(0, 0, 0, 0.65)
            blur: 10
        }
        Text {
            id: face
            textFormat: Text.PlainText
            font { family: SorvTheme.boldFontFamily; pixelSize: 17; weight: Font.DemiBold }
        }
    }

    implicitWidth: 390
    implicitHeight: minimal ? clusterItem.implicitHeight : full.implicitHeight

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onPressed: mouse => menu.popup(root, mouse.x, mouse.y)
    }
    AudioSettingsMenu {
        id: menu
        onTriggered: if (root.sheetHost) root.sheetHost.present("audioSettings")
    }

    TransportCluster {
        id: clusterItem
        visible: root.minimal
        anchors { left: parent.left; right: parent.right; leftMargin: 24; rightMargin: 24; verticalCenter: parent.verticalCenter }
        transport: root.transport
    }

    Column {
        id: full
        visible: !root.minimal
        anchors { left: parent.left; right: parent.right }
        spacing: 12

        Item {
            id: readout
            anchors { left: parent.left; right: parent.right; leftMargin: 24; rightMargin: 24 }
            height: 24
            ReadoutText {
                objectName: "elapsedText"
                anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                text: root.currentTimeText
                color: SorvTheme.text
            }
            ReadoutText {
                objectName: "durationText"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                text: root.transport?.durationText ?? "0:00"
                color: SorvTheme.muted
            }
        }

        Item {
            objectName: "transportCapsule"
            anchors { left: parent.left; right: parent.right }
            height: 56
            SorvGlass {
                anchors.fill: parent
                radius: height / 2
            }
            Row {
                id: buttonRow
                anchors.centerIn: parent
                spacing: 2
                Repeater {
                    model: 6
                    TransportGlyphButton {
                        required property int index
                        objectName: "transportBar" + index
                        readonly property var glyphSizes: [22, 22, 18, 22, 18, 34]
                        readonly property var names: ["Return to start", "Stop", "Loop in", "Let it loop", "Loop out", "Play"]
                        look: root.transport?.bar[index] ?? ({ glyph: "", tint: "dim", enabled: false })
                        glyphSize: glyphSizes[index]
                        sketchColor: root.transport?.sketchColor ?? SorvTheme.currentAccent
                        accessibleName: names[index]
                        onClicked: root.transport?.pressBar(index)
                    }
                }
                TransportButton {
                    objectName: "transportBar6"
                    enabled_: root.transport?.recordEnabled ?? false
                    accessibleName: root.transport?.isOverdubbing ? "Stop recording" : "Record"
                    onClicked: root.transport?.pressBar(6)
                    RecordDisc {
                        anchors.centerIn: parent
                        recording: root.transport?.isOverdubbing ?? false
                        dimmed: root.transport?.recordDimmed ?? false
                    }
                }
            }
        }
    }
}
