pragma ComponentBehavior: Bound
import QtQuick
import Sorv.Look
import Sorv.Kit
import Sorv.Effects

// The effect chain sheet's own page: the XY pad that mixes patch A against patch B and the
// processed signal against the dry input, and the four slots, each with its bypass, parameters and
// clear buttons, or a way to load an effect.
SorvSheetChrome {
    id: page

    // The sheet's model; none while the page is made on its own.
    property FXChainSheetModel chain

    readonly property color patchATint: Qt.rgba(0.55, 0.18, 0.75, 1)
    readonly property color patchBTint: Qt.rgba(0.42, 0.90, 0.88, 1)

    title: "効 FX"
    onClosing: KitServices.haptics.softImpact()

    Rectangle { anchors.fill: parent; color: SorvTheme.bg }

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 16
            y: 12
            width: parent.width - 32
            spacing: 6

            Text {
                objectName: "leftOutLine"
                width: parent.width
                visible: text !== ""
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: page.chain?.leftOutText ?? ""
                font { family: "monospace"; pixelSize: 10; bold: true }
                color: SorvTheme.danger
            }
            SorvSectionHeader { text: "FX MIX — A ↕ B · DRY ↔ WET" }
            Item {
                width: parent.width
                height: pad.height + 20
                JoystickControl {
                    id: pad
                    objectName: "fxPad"
                    anchors.centerIn: parent
                    xValue: page.chain?.padX ?? 0
                    yValue: page.chain?.padY ?? 0
                    xLabel: "WET"
                    yLabel: "A"
                    idleLabel: "FX MIX"
                    showAxisLabels: true
                    showIdleLabel: true
                    thumbSize: 30
                    ringSize: 180
                    squareClamp: true
                    tint: SorvTheme.currentAccent
                    yTopTint: page.patchATint
                    yBottomTint: page.patchBTint
                    level: 0
                    onEdited: (x, y) => page.chain.setPad(x, y)
                    onReleased: page.chain.padReleased()
                }
            }

            PatchHeader { title: "PATCH A — PAD UP"; tint: page.patchATint }
            Repeater {
                model: page.chain?.patchA ?? []
                delegate: SlotRow { required property var modelData; row: modelData; chain: page.chain; tint: page.patchATint }
            }
            Item { width: 1; height: 8 }
            PatchHeader { title: "PATCH B — PAD DOWN"; tint: page.patchBTint }
            Repeater {
                model: page.chain?.patchB ?? []
                delegate: SlotRow { required property var modelData; row: modelData; chain: page.chain; tint: page.patchBTint }
            }
            Text {
                width: parent.width
                topPadding: 4
                wrapMode: Text.WordWrap
                text: "Both patches shape the live input before the XY mixer; the pad mixes them. What you record is what they shaped. Bring your own reverb."
                font { family: "monospace"; pixelSize: 10 }
                color: SorvTheme.muted
            }
        }
    }

    component PatchHeader: Row {
        property string title
        property color tint
        spacing: 6
        topPadding: 6
        Rectangle { width: 8; height: 8; color: parent.tint; anchors.verticalCenter: parent.verticalCenter }
        Text {
            textFormat: Text.PlainText
            text: parent.title
            font { family: "monospace"; pixelSize: 10; bold: true; letterSpacing: 1.5 }
            color: parent.tint
        }
    }

    component OutlinedButton: Rectangle {
        id: button
        signal clicked()
        width: 30
        height: 26
        color: "transparent"
        border.width: 1
        border.color: SorvTheme.border
        Accessible.role: Accessible.Button
        Accessible.onPressAction: button.clicked()
        MouseArea { anchors.fill: parent; onClicked: button.clicked() }
    }

    component SlotRow: Rectangle {
        id: slotRow
        property var row
        property FXChainSheetModel chain
        property color tint
        objectName: "slotRow" + row.index
        width: parent ? parent.width : 0
        height: 52
        color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.5)

        Text {
            id: number
            anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
            width: 18
            textFormat: Text.PlainText
            text: slotRow.row.number
            font { family: "monospace"; pixelSize: 11; bold: true }
            color: slotRow.row.loaded ? slotRow.tint : SorvTheme.muted
        }

        Column {
            visible: slotRow.row.loaded
            anchors { left: number.right; leftMargin: 12; right: buttons.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 2
            Text {
                objectName: "slotName"
                width: parent.width
                textFormat: Text.PlainText
                text: slotRow.row.name
                elide: Text.ElideRight
                font { family: SorvTheme.fontFamilyFor(Font.DemiBold); pixelSize: 14; weight: Font.DemiBold }
                color: slotRow.row.bypassed ? SorvTheme.muted : SorvTheme.text
            }
            Text {
                objectName: "renderErrors"
                visible: slotRow.row.errorText.length > 0
                textFormat: Text.PlainText
                text: slotRow.row.errorText
                font { family: "monospace"; pixelSize: 9 }
                color: SorvTheme.danger
            }
        }

        Row {
            id: buttons
            visible: slotRow.row.loaded
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 12
            OutlinedButton {
                objectName: "bypassButton"
                width: 36
                Accessible.name: slotRow.row.bypassLabel
                onClicked: slotRow.chain.toggleBypass(slotRow.row.index)
                Text {
                    objectName: "bypassLabel"
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: slotRow.row.bypassLabel
                    font { family: "monospace"; pixelSize: 10; bold: true }
                    color: slotRow.row.bypassed ? SorvTheme.muted : slotRow.tint
                }
            }
            OutlinedButton {
                objectName: "parametersButton"
                Accessible.name: "Parameters"
                onClicked: slotRow.chain.openParameters(slotRow.row.index)
                QXIcon { anchors.centerIn: parent; width: 14; height: 14; symbol: "slider.horizontal.3"; color: SorvTheme.text }
            }
            OutlinedButton {
                objectName: "clearButton"
                Accessible.name: "Clear"
                onClicked: slotRow.chain.clearSlot(slotRow.row.index)
                QXIcon { anchors.centerIn: parent; width: 12; height: 12; symbol: "xmark"; color: SorvTheme.danger }
            }
        }

        Row {
            objectName: "loadButton"
            visible: !slotRow.row.loaded
            anchors { left: number.right; leftMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 8
            Accessible.role: Accessible.Button
            Accessible.name: "Load effect"
            QXIcon { anchors.verticalCenter: parent.verticalCenter; width: 12; height: 12; symbol: "plus"; color: SorvTheme.muted }
            Text {
                text: "Load effect"
                font { family: SorvTheme.fontFamily; pixelSize: 13 }
                color: SorvTheme.muted
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: !slotRow.row.loaded
            onClicked: slotRow.chain.openPicker(slotRow.row.index)
        }
    }
}
