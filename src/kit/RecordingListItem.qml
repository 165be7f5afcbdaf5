import QtQuick
import Sorv.Look
import Sorv.Kit

// A sketch's card in the library list: play control, the painting of its takes with the
// preview playhead, its name and duration. Colours follow the app's current vibe; the painting
// keeps the sketch's own vibe.
Rectangle {
    id: root

    property var sketch            // a SorvRecording, for the painting
    property color displayColor: SorvTheme.currentAccent
    property string displayName
    property string durationText
    property bool hasWaveform: true
    property var playheadFrac      // undefined: no playhead
    property bool isPlaying: false
    property bool playable: true
    signal playTapped()

    implicitHeight: 56 + 16
    implicitWidth: 360
    radius: 1
    color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.4)
    border.width: 1
    border.color: SorvTheme.border

    Row {
        anchors { fill: parent; leftMargin: 10; rightMargin: 10; topMargin: 8; bottomMargin: 8 }
        spacing: 10

        Item {
            objectName: "rowPlay"
            width: 32; height: 56
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: root.playable ? Accessible.Button : Accessible.Graphic
            Accessible.name: root.playable && root.isPlaying ? "Pause" : "Play"
            QXIcon {
                anchors.centerIn: parent
                width: 18; height: 18
                symbol: root.playable && root.isPlaying ? "pause.fill" : "play.fill"
                color: root.displayColor
            }
            MouseArea { anchors.fill: parent; enabled: root.playable; onClicked: root.playTapped() }
        }

        Column {
            width: parent.width - 32 - 10
            spacing: 4
            anchors.verticalCenter: parent.verticalCenter

            Item {
                id: painting
                width: parent.width; height: 32
                QXIcon {
                    visible: !root.hasWaveform
                    anchors.centerIn: parent
                    width: 20; height: 20
                    symbol: "waveform"
                    color: root.displayColor
                    opacity: 0.45
                }
                SketchPreview {
                    objectName: "sketchPreview"
                    visible: root.hasWaveform
                    anchors.fill: parent
                    sketch: root.sketch
                    baseColor: root.displayColor
                    cursorFrac: root.playheadFrac
                }
                Rectangle {
                    visible: root.playheadFrac !== undefined && root.playheadFrac !== null
                    width: 1.2; height: parent.height
                    x: parent.width * (visible ? root.playheadFrac : 0) - width / 2
                    color: root.displayColor
                    opacity: 0.85
                }
            }

            Item {
                width: parent.width; height: nameText.implicitHeight
                Text {
                    id: nameText
                    anchors { left: parent.left; right: duration.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    textFormat: Text.PlainText
                    text: root.displayName
                    font { family: SorvTheme.fontFamily; pixelSize: 13; weight: Font.DemiBold }
                    color: SorvTheme.text
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                Text {
                    id: duration
                    objectName: "durationText"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    textFormat: Text.PlainText
                    text: root.durationText
                    font { family: SorvTheme.fontFamily; pixelSize: 10 }
                    color: SorvTheme.muted
                }
            }
        }
    }
}
