import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorv.Look
import Sorv.Showcase

// The rename sheet: a short panel from the bottom with the name field. Save or Enter applies
// the trimmed text; Cancel, Escape or a click above the panel keeps the name.
Item {
    id: root

    required property DemoController demo

    onVisibleChanged: if (visible) field.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.45
        MouseArea { anchors.fill: parent; onClicked: root.demo.cancelRename() }
    }

    Rectangle {
        id: panel
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: Math.max(parent.height * 0.3, 200)
        color: SorvTheme.bg
        Keys.onEscapePressed: root.demo.cancelRename()

        Rectangle {
            id: bar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 48
            color: SorvTheme.surface
            Rectangle {
                anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: 5 }
                width: 36; height: 5; radius: 2.5
                color: SorvTheme.muted
                opacity: 0.5
            }
            Text {
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                text: qsTr("Cancel")
                font.pixelSize: 15
                color: SorvTheme.currentAccent
                MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.demo.cancelRename() }
            }
            Text {
                anchors.centerIn: parent
                text: qsTr("Rename")
                font { pixelSize: 15; bold: true }
                color: SorvTheme.text
            }
            Text {
                objectName: "saveButton"
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                text: qsTr("Save")
                font { pixelSize: 15; bold: true }
                color: SorvTheme.currentAccent
                MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.demo.commitRename() }
            }
        }

        ColumnLayout {
            anchors { left: parent.left; right: parent.right; top: bar.bottom; margins: 18 }
            spacing: 8
            Text {
                text: qsTr("Recording Name")
                font { family: "monospace"; pixelSize: 10; bold: true }
                color: SorvTheme.muted
            }
            TextField {
                id: field
                objectName: "nameField"
                Layout.fillWidth: true
                placeholderText: qsTr("Name")
                text: root.demo.editedName
                onTextEdited: root.demo.editedName = text
                onAccepted: root.demo.commitRename()
                color: SorvTheme.text
                placeholderTextColor: SorvTheme.muted
                background: Rectangle {
                    color: SorvTheme.surface
                    border.width: 1
                    border.color: SorvTheme.border
                }
                Keys.onEscapePressed: root.demo.cancelRename()
            }
        }
    }
}
