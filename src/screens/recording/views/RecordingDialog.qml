pragma ComponentBehavior: Bound
import QtQuick
import Sorv.Look

// A modal question over the screen: a title, an optional message and its buttons, the cancel
// button last. Escape and a click beside the panel cancel.
FocusScope {
    id: dialog

    property string title
    property string message
    // [{ text, role: "destructive" | "cancel" | "" }]; clicked(index) names the one pressed.
    property var buttons: []
    signal clicked(int index)
    signal cancelled()

    anchors.fill: parent
    focus: visible
    Keys.onEscapePressed: dialog.cancelled()

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
        MouseArea { anchors.fill: parent; onClicked: dialog.cancelled() }
    }

    Rectangle {
        objectName: "dialogPanel"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 380)
        height: column.implicitHeight + 40
        color: SorvTheme.surface
        border.color: SorvTheme.border
        border.width: 1
        MouseArea { anchors.fill: parent } // clicks on the panel stay on it

        Column {
            id: column
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
            spacing: 12

            Text {
                objectName: "dialogTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: dialog.title
                color: SorvTheme.text
                font.family: SorvTheme.boldFontFamily
                font.pixelSize: 17
                font.bold: true
            }
            Text {
                objectName: "dialogMessage"
                visible: text !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: dialog.message
                color: SorvTheme.muted
                font.family: SorvTheme.fontFamily
                font.pixelSize: 13
            }
            Repeater {
                model: dialog.buttons
                Rectangle {
                    id: choice
                    required property var modelData
                    required property int index
                    width: column.width
                    height: 40
                    color: modelData.role === "cancel" ? SorvTheme.bg : "transparent"
                    border.color: SorvTheme.border
                    border.width: 1
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.text
                    Text {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: choice.modelData.text
                        color: choice.modelData.role === "destructive" ? SorvTheme.danger : SorvTheme.text
                        font.family: SorvTheme.fontFamily
                        font.pixelSize: 15
                        font.bold: choice.modelData.role === "cancel"
                    }
                    MouseArea { anchors.fill: parent; onClicked: dialog.clicked(choice.index) }
                }
            }
        }
    }
}
