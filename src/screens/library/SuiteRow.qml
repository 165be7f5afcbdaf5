import QtQuick
import Sorv.Look
import Sorv.Kit
import Sorv.Library

// One entry of the family registry: play control in the owner's accent, the owner's and the
// other apps' chips, the waveform thumbnail, the title and the duration.
Rectangle {
    id: root

    // A row of `Library.familyTab.rows`: {id, title, owner, color, tags, waveform, duration}.
    property var entry
    property bool isPlaying: false
    // Where the preview is, as a fraction of the entry; undefined: no head.
    property var playheadFrac
    // False leaves the play button without effect.
    property bool playable: true
    signal playTapped()

    implicitWidth: 360
    implicitHeight: content.implicitHeight + 16
    radius: 1
    color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.4)
    border.width: 1
    border.color: SorvTheme.border

    Row {
        id: content
        anchors { left: parent.left; right: parent.right; leftMargin: 10; rightMargin: 10; verticalCenter: parent.verticalCenter }
        spacing: 10

        Item {
            objectName: "suitePlay"
            width: 32; height: 56
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Button
            Accessible.name: root.isPlaying ? "Pause" : "Play"
            QXIcon {
                anchors.centerIn: parent
                width: 18; height: 18
                symbol: root.isPlaying ? "pause.fill" : "play.fill"
                color: root.entry.color
            }
            MouseArea { anchors.fill: parent; onClicked: if (root.playable) root.playTapped() }
        }

        Column {
            width: parent.width - 32 - 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Row {
                objectName: "chips"
                spacing: 4
                Repeater {
                    model: root.entry.tags
                    delegate: Rectangle {
                        required property var modelData
                        width: chip.implicitWidth + 12
                        height: chip.implicitHeight + 4
                        color: modelData.color
                        Text {
                            id: chip
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: parent.modelData.tag
                            color: SorvTheme.bg
                            font { family: "monospace"; pixelSize: 10; bold: true }
                        }
                    }
                }
            }

            QXWaveThumb {
                width: parent.width
                height: 30
                bins: root.entry.waveform
                lanes: []
                sections: []
                color: root.entry.color
                normalizePerSection: false
                objectName: "suiteWave"
                progress: root.playheadFrac ?? 0
                showSeams: false
                seamColor: Qt.rgba(0.9, 0.6, 0.2, 1)
                headColor: Qt.rgba(1, 1, 1, 0.92)
            }

            Item {
                width: parent.width
                height: title.implicitHeight
                Text {
                    id: title
                    anchors { left: parent.left; right: duration.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    textFormat: Text.PlainText
                    text: root.entry.title
                    color: SorvTheme.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font { family: SorvTheme.fontFamily; pixelSize: 13; weight: Font.DemiBold }
                }
                Text {
                    id: duration
                    objectName: "durationText"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    textFormat: Text.PlainText
                    text: root.entry.duration
                    color: SorvTheme.muted
                    font { family: SorvTheme.fontFamily; pixelSize: 10 }
                }
            }
        }
    }
}
