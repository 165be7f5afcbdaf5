import QtQuick
import QtQuick.Controls
import Sorv.Look
import Sorv.Kit
import Sorv.Library

// The rename sheet: "Recording Name" over one field bound to the library's `editedName`; the
// return key and "Save" save the trimmed name, "Cancel" (and Escape) close without saving. A
// name that could not be written keeps the sheet up with the reason.
FocusScope {
    id: root

    property var library: Library

    Rectangle { anchors.fill: parent; color: SorvTheme.bg }

    Rectangle {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 48
        color: SorvTheme.surface
        // The drag indicator.
        Rectangle {
            anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: 5 }
            width: 36; height: 5; radius: 2.5
            color: SorvTheme.muted
            opacity: 0.6
        }
        Text {
            objectName: "cancelButton"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            text: "Cancel"
            color: SorvTheme.currentAccent
            font { family: SorvTheme.fontFamily; pixelSize: 15 }
            Accessible.role: Accessible.Button
            Accessible.name: text
            MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.library.cancelRename() }
        }
        Text {
            anchors.centerIn: parent
            text: "Rename"
            color: SorvTheme.text
            font { family: SorvTheme.boldFontFamily; pixelSize: 15; bold: true }
        }
        Text {
            objectName: "saveButton"
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            text: "Save"
            color: SorvTheme.currentAccent
            font { family: SorvTheme.boldFontFamily; pixelSize: 15; bold: true }
            Accessible.role: Accessible.Button
            Accessible.name: text
            MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.library.commitRename() }
        }
    }

    Column {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; margins: 20 }
        spacing: 8
        Text {
            text: "Recording Name"
            color: SorvTheme.muted
            font { family: "monospace"; pixelSize: 10; bold: true }
        }
        TextField {
            id: field
            objectName: "nameField"
            width: parent.width
            placeholderText: "Name"
            text: root.library.editedName
            color: SorvTheme.text
            placeholderTextColor: SorvTheme.muted
            font { family: SorvTheme.fontFamily; pixelSize: 15 }
            background: Rectangle { color: SorvTheme.surface; border.color: SorvTheme.border; border.width: 1 }
            onTextEdited: root.library.editedName = text
            onAccepted: root.library.commitRename()
            Keys.onEscapePressed: root.library.cancelRename()
            FocusRing {}
        }
        Text {
            objectName: "renameError"
            visible: text.length > 0
            width: parent.width
            textFormat: Text.PlainText
            text: root.library.renameError
            color: SorvTheme.danger
            wrapMode: Text.WordWrap
            font { family: "monospace"; pixelSize: 10; bold: true }
        }
    }

    onVisibleChanged: if (visible) field.forceActiveFocus()
}
