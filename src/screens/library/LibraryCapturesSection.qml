pragma ComponentBehavior: Bound
import QtQuick
import Sorv.Look
import Sorv.Kit
import Sorv.Library

// The CAPTURES section of the FOLDERS tab: one row per capture the LV2 capture plug-in handed
// over, newest first. A click (or Return or Space) imports the capture (and opens it when nothing
// covers the list); a right click (or the Menu key, or Shift+F10) opens the row's menu with
// "Discard", which Delete does too. While
// any import runs every row is inactive, the row being imported reads "IMPORTING…" and the others
// are dimmed.
Column {
    id: root

    property var library: Library
    readonly property var pipeline: library.importer

    spacing: 8
    visible: library.captures.count > 0

    function haptic() { KitServices.haptics.softImpact() }

    Text {
        leftPadding: 4
        text: "CAPTURES"
        color: SorvTheme.muted
        font { family: "monospace"; pixelSize: 10; bold: true; letterSpacing: 1.5 }
    }

    Repeater {
        model: root.library.captures

        delegate: FoldersTabRow {
            id: row
            required property string path
            required property string name
            required property string durationText
            required property int index
            readonly property bool importing: root.pipeline.running && root.pipeline.jobKey === path

            objectName: "capture_" + index
            width: root.width
            height: body.implicitHeight + 20
            opacity: !root.pipeline.running || importing ? 1.0 : 0.4
            accessibleName: name
            active: !root.pipeline.running
            discardable: true
            menu: rowMenu
            onClicked: root.library.importCapture(path)
            onDiscard: root.library.discardCapture(path)

            Row {
                id: body
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 12; rightMargin: 12 }
                spacing: 10

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 4; height: 30
                    color: SorvTheme.currentAccent
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: body.width - 4 - status.width - 2 * body.spacing
                    spacing: 2
                    Text {
                        width: parent.width
                        textFormat: Text.PlainText
                        text: row.name
                        color: SorvTheme.text
                        elide: Text.ElideRight
                        font { family: "monospace"; pixelSize: 13; weight: Font.DemiBold }
                    }
                    Text {
                        width: parent.width
                        textFormat: Text.PlainText
                        text: row.durationText + " · from LV2 host"
                        color: SorvTheme.muted
                        elide: Text.ElideRight
                        font { family: "monospace"; pixelSize: 10 }
                    }
                }
                Text {
                    id: status
                    objectName: "captureStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: row.importing ? "IMPORTING…" : "IMPORT"
                    color: row.importing ? SorvTheme.muted : SorvTheme.currentAccent
                    font { family: "monospace"; pixelSize: 11; bold: true; letterSpacing: 1 }
                }
            }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton)
                        row.openMenu(mouse.x, mouse.y)
                    else if (row.active)
                        row.clicked()
                }
            }

            LibraryMenu {
                id: rowMenu
                LibraryMenuItem {
                    objectName: "discardCapture"
                    text: "Discard"
                    symbol: "trash"
                    tint: SorvTheme.danger
                    symbolTint: SorvTheme.danger
                    onTriggered: row.discard()
                }
            }
        }
    }
}
