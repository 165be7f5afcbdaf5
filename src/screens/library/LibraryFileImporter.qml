pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorv.Look
import Sorv.Kit
import Sorv.Library

// The file importer: audio files, several at once, while `showFileImporter` is set. It starts in
// the folder the last import came from (at first the home folder); Ctrl+L, or a click on the
// path, opens the path field, where a folder's path typed and Return go there (a path that is no
// folder says so under the field) and Escape goes back to the list; a click on a folder goes into it, a click picks a file, Ctrl+click adds or
// takes one away, Shift+click picks a run, Ctrl+A picks every file. The list has the keys while
// it shows: the arrows, Home and End move along it (the current row ringed) and pick as
// `FileSelection` says, Return goes into the current folder, Backspace goes up. IMPORT (or a
// double click, or Return on a file) hands the picked files to the import pipeline in the list's
// order; closing it imports nothing. Tab reaches Cancel, the way up and IMPORT too. As it closes,
// the keys go back to where they were before it opened, with their ring if they had one.
Popup {
    id: root

    property var library: Library
    readonly property var importPlace: root.library.importPlace
    property url currentFolder: root.importPlace.start
    // The path field shows in place of the folder's path.
    property bool editingPath: false
    // The files picked in the current folder, in the list's order.
    readonly property var selectedFiles: {
        const urls = []
        for (const row of selection.rows)
            urls.push(folderModel.get(row, "fileUrl"))
        return urls
    }

    signal accepted()
    signal rejected()

    function accept() {
        const files = root.selectedFiles
        if (files.length === 0)
            return
        accepted()
        root.importPlace.remember(root.currentFolder)
        library.showFileImporter = false
        library.importFiles(files)
        close()
    }
    // Return: into the current folder, else the picked files in.
    function pressReturn() {
        const row = selection.current
        if (row >= 0 && row < folderModel.folderCount)
            root.currentFolder = folderModel.get(row, "fileUrl")
        else
            root.accept()
    }
    function editPath() {
        root.editingPath = true
        pathField.text = folderModel.shownFolder
        pathField.selectAll()
        pathField.forceActiveFocus(Qt.ShortcutFocusReason)
    }
    function closePath() {
        root.editingPath = false
        root.importPlace.clearError()
        list.forceActiveFocus()
    }
    function goToTyped() {
        const folder = root.importPlace.go(pathField.text, root.currentFolder)
        if (folder.toString() === "")
            return
        root.currentFolder = folder
        root.closePath()
    }
    function goUp() {
        const path = String(root.currentFolder).replace(/\/+$/, "")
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
    onAboutToShow: keysBefore.take(list.Window)
    onOpened: { selection.clear(); root.editingPath = false; root.importPlace.clearError(); list.forceActiveFocus() }
    onClosed: {
        if (root.library.showFileImporter) {
            rejected()
            root.library.showFileImporter = false
        }
        keysBefore.giveBack()
    }
    KeysHandedBack {
        id: keysBefore
    }
    Shortcut {
        sequence: "Ctrl+L"
        enabled: root.visible
        onActivated: root.editPath()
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

    FileSelection {
        id: selection
        rowCount: folderModel.count
        folderCount: folderModel.folderCount
        // The current row comes into sight as the keys move it.
        onCurrentChanged: if (current >= 0) list.positionViewAtIndex(current, ListView.Contain)
    }

    // Folders first, then audio files; names that aren't UTF-8 too, with U+FFFD shown for what
    // doesn't decode.
    AudioFolderModel {
        id: folderModel
        folder: root.currentFolder
    }

    background: Rectangle { color: SorvTheme.bg; border.color: SorvTheme.border; border.width: 1 }

    // The picker's parts, in the popup's own content item: `contentItem` is a deferred property,
    // and an object given to it with ids inside can't be deferred.
    Rectangle {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 48
        color: SorvTheme.surface
        BarButton {
            objectName: "filePickerCancel"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            label: "Cancel"
            onClicked: root.close()
        }
        Text {
            anchors.centerIn: parent
            text: "Import audio"
            color: SorvTheme.text
            font { family: SorvTheme.boldFontFamily; pixelSize: 15; bold: true }
        }
        BarButton {
            objectName: "filePickerImport"
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            label: root.selectedFiles.length > 1 ? "Import " + root.selectedFiles.length : "Import"
            bold: true
            active: root.selectedFiles.length > 0
            opacity: active ? 1 : 0.4
            onClicked: root.accept()
        }
    }

    // Where it is, and the way up.
    Item {
        id: place
        anchors { left: parent.left; right: parent.right; top: bar.bottom }
        height: 36
        BarButton {
            id: up
            objectName: "filePickerUp"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            label: "↑"
            accessibleName: "Up"
            size: 16
            bold: true
            onClicked: root.goUp()
        }
        Text {
            objectName: "filePickerFolder"
            anchors { left: up.right; leftMargin: 12; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            visible: !root.editingPath
            textFormat: Text.PlainText
            text: folderModel.shownFolder
            elide: Text.ElideLeft
            color: SorvTheme.muted
            font { family: "monospace"; pixelSize: 11 }
            MouseArea { anchors.fill: parent; onClicked: root.editPath() }
        }
        TextField {
            id: pathField
            objectName: "filePickerPath"
            anchors { left: up.right; leftMargin: 12; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            visible: root.editingPath
            height: 28
            placeholderText: "Folder path"
            color: SorvTheme.text
            placeholderTextColor: SorvTheme.muted
            font { family: "monospace"; pixelSize: 11 }
            background: Rectangle {
                color: SorvTheme.surface
                border.color: root.importPlace.error !== "" ? SorvTheme.danger : SorvTheme.border
                border.width: 1
            }
            Accessible.name: "Folder path"
            onTextEdited: root.importPlace.clearError()
            onAccepted: root.goToTyped()
            Keys.onEscapePressed: event => { root.closePath(); event.accepted = true }
            FocusRing {}
        }
    }
    Text {
        id: pathError
        objectName: "filePickerPathError"
        anchors { left: parent.left; leftMargin: 16; right: parent.right; rightMargin: 16; top: place.bottom }
        visible: text !== ""
        height: visible ? implicitHeight + 6 : 0
        textFormat: Text.PlainText
        text: root.importPlace.error
        elide: Text.ElideMiddle
        color: SorvTheme.danger
        font { family: "monospace"; pixelSize: 10; bold: true }
    }

    ListView {
        id: list
        objectName: "filePickerList"
        anchors { left: parent.left; right: parent.right; top: pathError.bottom; bottom: parent.bottom; bottomMargin: 8 }
        clip: true
        model: folderModel
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        keyNavigationEnabled: false
        activeFocusOnTab: true
        // The keys moved along the list since it got the focus: the current row is ringed (a
        // mouse user never sees the ring).
        property bool keyed: false
        onActiveFocusChanged: if (!activeFocus) keyed = false

        Keys.onPressed: event => {
            if (selection.key(event.key, event.modifiers)) {
                list.keyed = true
                event.accepted = true
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                root.pressReturn()
                event.accepted = true
            } else if (event.key === Qt.Key_Backspace) {
                root.goUp()
                event.accepted = true
            }
        }

        delegate: Rectangle {
            id: row
            required property int index
            required property string fileName
            required property url fileUrl
            required property bool fileIsDir
            readonly property bool picked: new Set(selection.rows).has(row.index)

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
            FocusRing {
                objectName: "filePickerRowRing"
                gap: 0 // the list clips what lies outside its rows
                shown: row.index === selection.current && list.activeFocus && list.keyed
            }
            MouseArea {
                anchors.fill: parent
                onClicked: mouse => {
                    list.forceActiveFocus()
                    list.keyed = false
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
    }

    Text {
        objectName: "filePickerEmpty"
        anchors.centerIn: list
        visible: folderModel.ready && folderModel.count === 0
        text: "No audio files here"
        color: SorvTheme.muted
        font { family: SorvTheme.fontFamily; pixelSize: 13 }
    }

    // A word in the bar that the pointer clicks and the keyboard reaches and presses.
    component BarButton: KeyButton {
        id: button
        property string label
        property int size: 15
        property bool bold: false
        accessibleName: label
        implicitWidth: word.implicitWidth
        implicitHeight: word.implicitHeight
        Text {
            id: word
            textFormat: Text.PlainText
            text: button.label
            color: SorvTheme.currentAccent
            font { family: button.bold ? SorvTheme.boldFontFamily : SorvTheme.fontFamily; pixelSize: button.size; bold: button.bold }
        }
        MouseArea { anchors.fill: parent; anchors.margins: -8; enabled: button.active; onClicked: button.clicked() }
    }
}
