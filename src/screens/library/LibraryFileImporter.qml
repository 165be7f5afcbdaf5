import QtQuick
import QtQuick.Controls
import Sorv.Look
import Sorv.Library

// The file importer: audio files, several at once, while `showFileImporter` is set. It starts in
// the home folder; a click on a folder goes into it, a click picks a file, Ctrl+click adds or
// takes one away, Shift+click picks a run, Ctrl+A picks every file. IMPORT (or a double click, or
// Return) hands the picked files to the import pipeline in the list's order; closing it imports
// nothing.
Popup {
    id: root

    property var library: Library
    property url currentFolder: root.library.linkedFolders.pickerStart
    // The files picked in the current folder, in the list's order.
    readonly property var selectedFiles: {
        const urls = []
        for (const row of selection.rows) {
            if (row < folderModel.count && !folderModel.get(row, "fileIsDir"))
                urls.push(folderModel.get(row, "fileUrl"))
        }
        return urls
    }

    signal accepted()
    signal rejected()

    function accept() {
        const files = root.selectedFiles
        if (files.length === 0)
            return
        accepted()
        library.showFileImporter = false
        library.importFiles(files)
        close()
    }
    function goUp() {
        const path = root.currentFolder.toString().replace(/\/+$/, "") // qmllint disable type
        const cut = path.lastIndexOf("/")
        if (cut > "file://".length)
            root.currentFolder = path.slice(0, cut)
        else if (cut === "file://".length)
            root.currentFolder = "file:///"
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(560, parent ? parent.width - 24 : 560)
    height: Math.min(520, parent ? parent.height - 24 : 520)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    onCurrentFolderChanged: selection.clear()
    onOpened: { selection.clear(); list.forceActiveFocus() }
    onClosed: {
        if (root.library.showFileImporter) {
            rejected()
            root.library.showFileImporter = false
        }
    }

    // The flag drives the picker; the picker's own closing clears the flag.
    Connections {
        target: root.library
        function onPresentationsChanged() {
            if (root.library.showFileImporter && !root.visible)
                root.open()
            else if (!root.library.showFileImporter && root.visible)
                root.close()
        }
    }

    FileSelection { id: selection }

    // Folders first, then audio files; names that aren't UTF-8 too, with U+FFFD shown for what
    // doesn't decode.
    AudioFolderModel {
        id: folderModel
        folder: root.currentFolder
    }

    background: Rectangle { color: SorvTheme.bg; border.color: SorvTheme.border; border.width: 1 }

    contentItem: Item { // qmllint disable deferred-property-id
        Rectangle {
            id: bar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 48
            color: SorvTheme.surface
            Text {
                objectName: "filePickerCancel"
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                text: "Cancel"
                color: SorvTheme.currentAccent
                font { family: SorvTheme.fontFamily; pixelSize: 15 }
                Accessible.role: Accessible.Button
                Accessible.name: text
                MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.close() }
            }
            Text {
                anchors.centerIn: parent
                text: "Import audio"
                color: SorvTheme.text
                font { family: SorvTheme.boldFontFamily; pixelSize: 15; bold: true }
            }
            Text {
                objectName: "filePickerImport"
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                textFormat: Text.PlainText
                text: selection.count > 1 ? "Import " + root.selectedFiles.length : "Import"
                enabled: root.selectedFiles.length > 0
                opacity: enabled ? 1 : 0.4
                color: SorvTheme.currentAccent
                font { family: SorvTheme.boldFontFamily; pixelSize: 15; bold: true }
                Accessible.role: Accessible.Button
                Accessible.name: text
                MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.accept() }
            }
        }

        // Where it is, and the way up.
        Item {
            id: place
            anchors { left: parent.left; right: parent.right; top: bar.bottom }
            height: 36
            Text {
                id: up
                objectName: "filePickerUp"
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                text: "↑"
                color: SorvTheme.currentAccent
                font { family: SorvTheme.fontFamily; pixelSize: 16; bold: true }
                Accessible.role: Accessible.Button
                Accessible.name: "Up"
                MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.goUp() }
            }
            Text {
                objectName: "filePickerFolder"
                anchors { left: up.right; leftMargin: 12; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                textFormat: Text.PlainText
                text: folderModel.shownFolder
                elide: Text.ElideLeft
                color: SorvTheme.muted
                font { family: "monospace"; pixelSize: 11 }
            }
        }

        ListView {
            id: list
            objectName: "filePickerList"
            anchors { left: parent.left; right: parent.right; top: place.bottom; bottom: parent.bottom; bottomMargin: 8 }
            clip: true
            model: folderModel
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            keyNavigationEnabled: false

            Keys.onPressed: event => {
                if (event.key === Qt.Key_A && (event.modifiers & Qt.ControlModifier)) {
                    selection.selectAll(folderModel.count)
                    event.accepted = true
                } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    root.accept()
                    event.accepted = true
                } else if (event.key === Qt.Key_Backspace) {
                    root.goUp()
                    event.accepted = true
                }
            }

            // qmllint disable unqualified
            delegate: Rectangle {
                id: row
                required property int index
                required property string fileName
                required property url fileUrl
                required property bool fileIsDir
                readonly property bool picked: !fileIsDir && selection.rows.indexOf(index) >= 0

                objectName: "filePickerRow" + index
                width: list.width
                height: 32
                color: picked ? Qt.rgba(SorvTheme.currentAccent.r, SorvTheme.currentAccent.g,
                                        SorvTheme.currentAccent.b, 0.25) : "transparent"
                Accessible.role: Accessible.ListItem
                Accessible.name: fileName
                Accessible.selected: picked

                Text {
                    anchors { left: parent.left; leftMargin: 16; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                    textFormat: Text.PlainText
                    text: row.fileIsDir ? row.fileName + "/" : row.fileName
                    elide: Text.ElideMiddle
                    color: row.fileIsDir ? SorvTheme.currentAccent : SorvTheme.text
                    font { family: SorvTheme.fontFamily; pixelSize: 13 }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: mouse => {
                        list.forceActiveFocus()
                        if (row.fileIsDir)
                            root.currentFolder = row.fileUrl
                        else
                            selection.click(row.index, mouse.modifiers & Qt.ControlModifier,
                                            mouse.modifiers & Qt.ShiftModifier)
                    }
                    onDoubleClicked: mouse => {
                        if (row.fileIsDir)
                            return
                        if (!selection.contains(row.index))
                            selection.click(row.index, false, false)
                        root.accept()
                    }
                }
            }
            // qmllint enable unqualified
        }

        Text {
            objectName: "filePickerEmpty"
            anchors.centerIn: list
            visible: folderModel.ready && folderModel.count === 0
            text: "No audio files here"
            color: SorvTheme.muted
            font { family: SorvTheme.fontFamily; pixelSize: 13 }
        }
    }
}
