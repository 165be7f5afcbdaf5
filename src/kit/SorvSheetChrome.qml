import QtQuick
import Sorv.Look
import Sorv.Kit

// The frame every sheet wears: a header bar with the title in the middle, optional items and a
// square close button on the right, a one-point rule, then the sheet's content. Escape closes;
// Tab reaches the close button (ringed) and Return or Space presses it.
// The frame knows nothing of haptics: a sheet gives its soft tap on `closing`.
FocusScope {
    id: root

    property string title
    // Items placed before the close button.
    property alias trailing: trailingRow.data
    default property alias content: contentArea.data
    // The presenter's close action; when set, the close button and Escape run it instead of
    // asking to be dismissed.
    property var sheetClose: null
    // A sheet that must not be closed by a stray Escape while it works turns this off; the close
    // button stays.
    property bool escapeCloses: true
    // A screen that nothing presented (the app's root) has nothing to close: its close button is
    // dimmed and answers neither the pointer nor Escape.
    property bool closable: true

    signal dismissRequested()
    // The close button or Escape is closing the sheet; said once, before the close action runs.
    signal closing()

    function close() {
        root.closing()
        // A property can't be typed as a function in Qt 6.4: qmllint can't tell the call is one.
        if (typeof root.sheetClose === "function")
            root.sheetClose() // qmllint disable type
        else
            root.dismissRequested()
    }

    // Only a sheet that is shown and takes input answers Escape: a hidden or fading one would make
    // the key ambiguous for the sheet in front.
    Shortcut {
        // Qt 6.4's qmllint finds no QtQuick type by the name StandardKey (a value type's enumeration).
        sequences: [StandardKey.Cancel] // qmllint disable unqualified
        enabled: root.closable && root.escapeCloses && root.visible && root.enabled
        onActivated: root.close()
    }

    Rectangle {
        id: header
        objectName: "sheetHeader"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 52
        color: SorvTheme.surface

        Text {
            objectName: "sheetTitle"
            anchors.fill: parent
            anchors.leftMargin: 12 + 88
            anchors.rightMargin: 12 + 88
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: root.title
            color: SorvTheme.text
            font.family: SorvTheme.boldFontFamily
            font.pixelSize: 18
            font.bold: true
            font.letterSpacing: 2
            maximumLineCount: 1
            elide: Text.ElideRight
        }

        Row {
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 8

            Row {
                id: trailingRow
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
            }

            KeyButton {
                id: closeButton
                objectName: "sheetCloseButton"
                width: 36
                height: 36
                // A frame that can't close is no stop for Tab.
                activeFocusOnTab: root.closable
                active: root.closable
                accessibleName: "Close"
                opacity: root.closable ? 1 : 0.3
                onClicked: root.close()

                Rectangle {
                    objectName: "sheetCloseFace"
                    anchors.fill: parent
                    color: SorvTheme.bg
                    border.color: SorvTheme.border
                    border.width: 1
                }

                Text {
                    objectName: "sheetCloseGlyph"
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: "\u2715"
                    color: SorvTheme.text
                    font.pixelSize: 13
                    font.bold: true
                }

                MouseArea {
                    anchors.fill: parent
                    enabled: root.closable
                    onClicked: closeButton.clicked()
                }
            }
        }
    }

    Rectangle {
        id: rule
        objectName: "sheetRule"
        anchors { left: parent.left; right: parent.right; top: header.bottom }
        height: 1
        color: SorvTheme.border
    }

    Item {
        id: contentArea
        anchors { left: parent.left; right: parent.right; top: rule.bottom; bottom: parent.bottom }
    }
}
