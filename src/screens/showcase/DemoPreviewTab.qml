import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorv.Look
import Sorv.Kit
import Sorv.Canvas
import Sorv.Showcase

// The demo sketch as the library lists it and as the recording screen paints it, with a
// cursor that sweeps by itself on every canvas frame; only the restart button works.
Rectangle {
    id: root

    required property DemoController demo

    color: SorvTheme.bg

    ColumnLayout {
        anchors { fill: parent; topMargin: 20; bottomMargin: 20 }
        spacing: 18

        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            text: qsTr("DEMO")
            font { family: SorvTheme.fontFamilyFor(Font.Bold); pixelSize: 13; weight: Font.Bold; letterSpacing: 2.5 }
            color: SorvTheme.currentAccent
        }

        RecordingListItem {
            id: row
            objectName: "demoRow"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            sketch: root.demo.recording
            displayColor: root.demo.displayColor
            displayName: root.demo.name
            durationText: root.demo.durationText
            playheadFrac: root.demo.playheadFrac
            isPlaying: false
            playable: false

            TapHandler { onTapped: root.demo.restartSweep() }
            TapHandler { acceptedButtons: Qt.RightButton; onTapped: rowMenu.popup() }
            TapHandler { onLongPressed: rowMenu.popup() }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: SorvTheme.border }

        BrushWaveformView {
            objectName: "demoCanvas"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            source: root.demo
            onFrameTick: date => root.demo.sweepTick(date)
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: SorvTheme.border }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                spacing: 0
                Text {
                    objectName: "currentTime"
                    textFormat: Text.PlainText
                    text: root.demo.displayCurrentTimeStr
                    font { family: SorvTheme.fontFamilyFor(Font.DemiBold); pixelSize: 17; weight: Font.DemiBold }
                    color: SorvTheme.text
                }
                Item { Layout.fillWidth: true }
                Text {
                    textFormat: Text.PlainText
                    text: root.demo.durationText
                    font { family: SorvTheme.fontFamilyFor(Font.DemiBold); pixelSize: 17; weight: Font.DemiBold }
                    color: SorvTheme.muted
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 22
                Item { Layout.fillWidth: true }
                QXIcon {
                    objectName: "restartButton"
                    width: 22; height: 22
                    symbol: "backward.end.fill"
                    color: SorvTheme.muted
                    Accessible.role: Accessible.Button
                    Accessible.name: "Restart"
                    MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.demo.restartSweep() }
                }
                QXIcon { width: 22; height: 22; symbol: "stop.fill"; color: SorvTheme.muted; opacity: 0.3 }
                QXIcon { width: 34; height: 34; symbol: "play.fill"; color: SorvTheme.currentAccent }
                Rectangle { width: 34; height: 34; radius: 17; color: SorvTheme.danger }
                Item { Layout.fillWidth: true }
            }
        }
    }

    Menu {
        id: rowMenu
        MenuItem {
            text: qsTr("Rename")
            icon.name: "pencil"
            onTriggered: root.demo.beginRename()
        }
        // Deleting the demo sketch would leave the screen with nothing to show; the item only
        // closes the menu.
        MenuItem {
            text: qsTr("Delete")
            icon.name: "trash"
        }
    }
}
