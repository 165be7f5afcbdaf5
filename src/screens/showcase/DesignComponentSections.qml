pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Sorv.Look
import Sorv.Kit
import Sorv.Showcase

// The catalogue's component sections, each on the sheet's demo state: the ⓘ toggle, block
// toggles, tiles, the segmented control, rows, one waveform thumbnail per vibe and the joystick.
// The kit's controls are hosted as they are; their taps go to the catalogue, which keeps the
// state and gives the haptics.
ColumnLayout {
    id: root

    required property DesignCatalogue catalogue
    readonly property int tileColumns: Math.max(1, Math.floor((width + 6) / (74 + 6)))
    property alias joystick: joy

    spacing: 26

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        SorvSectionHeader { text: "SECTION HEADER + ⓘ" }
        RowLayout {
            spacing: 6
            SorvSectionHeader { text: "SECTION" }
            InfoButton {
                objectName: "infoButton"
                open: root.catalogue.openInfo
                MouseArea { anchors.fill: parent; onClicked: root.catalogue.toggleInfo() }
            }
        }
        Rectangle {
            objectName: "infoPanel"
            visible: root.catalogue.openInfo
            Layout.fillWidth: true
            implicitHeight: info.implicitHeight + 16
            color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.45)
            border.width: 1
            border.color: Qt.rgba(SorvTheme.currentAccent.r, SorvTheme.currentAccent.g, SorvTheme.currentAccent.b, 0.35)
            Text {
                id: info
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 10; rightMargin: 10 }
                text: qsTr("Descriptions live behind the ⓘ so a panel reads as a control surface, not a manual.")
                font { family: "monospace"; pixelSize: 11 }
                color: SorvTheme.muted
                wrapMode: Text.Wrap
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        SorvSectionHeader { text: "BLOCK TOGGLE" }
        Repeater {
            model: [
                { label: "ON STATE", row: DesignCatalogue.OnRow },
                { label: "OFF STATE", row: DesignCatalogue.OffRow }
            ]
            delegate: BlockToggleRow {
                required property var modelData
                Layout.fillWidth: true
                label: modelData.label
                checked: modelData.row === DesignCatalogue.OnRow ? root.catalogue.demoOn : root.catalogue.demoOff
                MouseArea { anchors.fill: parent; onClicked: root.catalogue.flipToggle(parent.modelData.row) }
            }
        }
        HintLine { text: "Whole row is the hit target; the ON/OFF block is square, never a slide switch." }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        SorvSectionHeader { text: "TILES" }
        Grid {
            Layout.fillWidth: true
            columns: root.tileColumns
            columnSpacing: 6
            rowSpacing: 6
            verticalItemAlignment: Grid.AlignVCenter
            Repeater {
                model: root.catalogue.tiles
                delegate: SelectTile {
                    required property var modelData
                    required property int index
                    width: (root.width - 6 * (root.tileColumns - 1)) / root.tileColumns
                    glyph: modelData.glyph
                    label: modelData.label
                    selected: root.catalogue.demoChoice === index
                    MouseArea { anchors.fill: parent; onClicked: root.catalogue.pickTile(parent.index) }
                }
            }
        }
        HintLine { text: "Square selectable tile — the picker primitive. Plain Buttons: system combo boxes rendered as dropdowns that never opened." }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        SorvSectionHeader { text: "SEGMENTED" }
        SorvSegmented {
            Layout.fillWidth: true
            options: [{ label: "ONE", value: 0 }, { label: "TWO", value: 1 }, { label: "THREE", value: 2 }]
            selection: root.catalogue.demoSeg
            onSelected: value => root.catalogue.demoSeg = value
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        SorvSectionHeader { text: "ROWS" }
        NavRow { Layout.fillWidth: true; title: "NAV ROW"; icon: "waveform.badge.mic" }
        NavRow { Layout.fillWidth: true; title: "ANOTHER"; icon: "video" }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        SorvSectionHeader { text: "WAVEFORM THUMBS — ONE PER VIBE" }
        HintLine { text: "The library row renderer (WaveformPreview): the recording's own vibe, minified." }
        Repeater {
            model: root.catalogue.thumbs
            delegate: RowLayout {
                id: thumb
                required property var modelData
                Layout.fillWidth: true
                spacing: 10
                Text {
                    Layout.preferredWidth: 22
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: thumb.modelData.glyph
                    font.pixelSize: 15
                    color: SorvTheme.muted
                }
                Text {
                    Layout.preferredWidth: 62
                    textFormat: Text.PlainText
                    text: thumb.modelData.title
                    font { family: "monospace"; pixelSize: 8; bold: true }
                    color: SorvTheme.muted
                }
                SketchPreview {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 32
                    sketch: thumb.modelData.sketch
                    baseColor: SorvTheme.currentAccent
                }
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        SorvSectionHeader { text: "JOYSTICK" }
        JoystickControl {
            id: joy
            objectName: "demoJoystick"
            Layout.alignment: Qt.AlignHCenter
            xValue: root.catalogue.joyX
            yValue: root.catalogue.joyY
            xLabel: "X"
            yLabel: "Y"
            idleLabel: "XY"
            showAxisLabels: true
            showIdleLabel: true
            thumbSize: 30
            ringSize: 140
            squareClamp: true
            tint: SorvTheme.currentAccent
            level: 0
            onEdited: (x, y) => { root.catalogue.joyX = x; root.catalogue.joyY = y }
        }
        HintLine { objectName: "joystickReadout"; text: root.catalogue.joystickReadout }
    }
}
