import QtQuick
import Sorv.Look
import Sorv.Kit

// Every kit control on one page, for the screenshots.
Rectangle {
    id: root
    width: 760
    height: 760
    color: SorvTheme.bg

    property var sketch
    property alias joystick: joy
    property alias segmented: seg
    property alias swipe: swipeCard
    property alias transport: back
    property int transportPresses: 0

    Column {
        x: 16; y: 16
        width: 360
        spacing: 10
        SorvWordmark { shine: 0.55 }
        SorvSegmented {
            id: seg
            width: parent.width
            options: [{ label: "COLLECTIONS", value: 0 }, { label: "PELLIMAR", value: 1 }, { label: "FOLDERS", value: 2 }]
            selection: 0
            onSelected: value => selection = value
        }
        RecordingListItem {
            width: parent.width
            sketch: root.sketch
            displayName: "Morning riff over the harbour, take three with the long name"
            durationText: "1:12"
            playheadFrac: 0.4
            isPlaying: true
        }
        SwipeToDelete {
            id: swipeCard
            width: parent.width
            height: 72
            RecordingListItem {
                width: parent.width
                sketch: root.sketch
                hasWaveform: false
                displayName: "Empty sketch"
                durationText: "0:00"
            }
        }
        BlockToggleRow { width: parent.width; label: "ON STATE"; checked: true }
        BlockToggleRow { width: parent.width; label: "OFF STATE"; checked: false }
        Row {
            spacing: 6
            SelectTile { glyph: "環"; label: "GLYPH" }
            SelectTile { glyph: "環"; label: "SELECTED"; selected: true }
            SelectTile { label: "PLAIN" }
            SelectTile { label: "OPTION" }
        }
        NavRow { width: parent.width; title: "NAV ROW"; icon: "waveform.badge.mic" }
        Row {
            spacing: 8
            InfoButton { open: true }
            InfoButton { open: false }
            Repeater {
                model: ["play.fill", "pause.fill", "stop.fill", "backward.end.fill", "repeat", "mic.fill", "trash", "square.and.arrow.up", "slider.horizontal.3", "books.vertical"]
                QXIcon { required property string modelData; width: 18; height: 18; symbol: modelData; color: SorvTheme.text }
            }
        }
    }

    Column {
        x: 400; y: 16
        width: 340
        spacing: 14
        Row {
            spacing: 20
            JoystickControl {
                id: joy
                xLabel: "X"; yLabel: "Y"; idleLabel: "XY"
                showAxisLabels: true; showIdleLabel: true
                thumbSize: 30; ringSize: 140
                xValue: 0.6; yValue: 0.45
            }
            QXDiamond { width: 68; height: 96; tint: SorvTheme.currentAccent; floorShadow: true; pose: ({ spin: 0.55 }) }
        }
        SorvGlass {
            width: 320; height: 64
            Row {
                anchors.centerIn: parent
                spacing: 18
                TransportButton {
                    id: back
                    onClicked: root.transportPresses++
                    QXIcon { anchors.centerIn: parent; width: 20; height: 20; symbol: "backward.end.fill"; color: SorvTheme.text }
                }
                TransportButton { QXIcon { anchors.centerIn: parent; width: 20; height: 20; symbol: "play.fill"; color: SorvTheme.text } }
                TransportButton { Rectangle { anchors.centerIn: parent; width: 34; height: 34; radius: 17; color: SorvTheme.danger } }
            }
        }
        SorvPulloutTab { anchors.right: parent.right; kicker: "SAVING TAKE"; line: "0:12"; hasBar: true; barFraction: 0.4 }
        SorvPulloutTab { anchors.right: parent.right; kicker: "NOT SAVED · RETRY"; line: "0:07 — disk full"; danger: true }
        QXNodeTab { anchors.right: parent.right; kicker: "TASK NODE DISCOVERED"; line: "MAKE YOUR FIRST NOTE" }
        QXShareSheet { width: 340; height: 230; urls: ["file:///tmp/take.wav"] }
    }
}
