pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Sorv.Look
import Sorv.Kit

// The in-app share sheet: save a copy, open with the default app, show in the folder, copy the
// path. `completed` fires only after a copy was saved; `dismissed` when the sheet closes.
SorvSheetChrome {
    id: root

    property alias urls: sheet.urls
    // The sketch's title: a single file is offered under it.
    property alias fileTitle: sheet.title
    // What went wrong on the way here (a hand-off that ended in this sheet); shown until an
    // action says something else.
    property string note
    signal completed()
    signal dismissed()
    // OPEN WITH, SHOW IN FOLDER or COPY PATH gave the files' paths to the desktop.
    signal handedOut()

    title: "SHARE"
    implicitWidth: 360
    implicitHeight: 52 + 1 + actions.implicitHeight + 24
    onDismissRequested: root.dismissed()
    onClosing: KitServices.haptics.softImpact()

    QXShareSheetModel {
        id: sheet
        onCompleted: { root.completed(); root.dismissed() }
        onHandedOut: root.handedOut()
    }

    // Each opens where the file belongs (Videos, Music) with the sketch's title proposed.
    FileDialog {
        id: fileDialog
        objectName: "saveCopyDialog"
        parentWindow: root.Window.window
        title: "Save a copy"
        fileMode: FileDialog.SaveFile
        acceptLabel: "Save"
        onAccepted: sheet.saveCopy(selectedFile)
    }
    FolderDialog {
        id: folderDialog
        objectName: "saveCopyFolderDialog"
        parentWindow: root.Window.window
        title: "Save copies in"
        acceptLabel: "Save"
        onAccepted: sheet.saveCopy(selectedFolder)
    }
    function openSaveDialog() {
        if (sheet.savesIntoFolder) {
            folderDialog.currentFolder = sheet.saveFolder
            folderDialog.open()
        } else {
            fileDialog.currentFolder = sheet.saveFolder
            fileDialog.selectedFile = sheet.suggestedFile
            fileDialog.open()
        }
    }

    Column {
        id: actions
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 8

        Repeater {
            model: [
                { label: "SAVE A COPY…", icon: "square.and.arrow.down", act: "save" },
                { label: "OPEN WITH DEFAULT APP", icon: "arrow.up.right", act: "open" },
                { label: "SHOW IN FOLDER", icon: "folder", act: "show" },
                { label: "COPY PATH", icon: "doc.on.doc", act: "copy" }
            ]
            delegate: NavRow {
                required property var modelData
                objectName: "shareSheet." + modelData.act
                width: actions.width
                title: modelData.label
                icon: modelData.icon
                opacity: sheet.saving ? 0.5 : 1
                MouseArea {
                    anchors.fill: parent
                    enabled: !sheet.saving
                    onClicked: {
                        switch (parent.modelData.act) {
                        case "save": root.openSaveDialog(); break
                        case "open": sheet.openWithDefaultApp(); break
                        case "show": sheet.showInFolder(); break
                        case "copy": sheet.copyPath(); break
                        }
                    }
                }
            }
        }

        // A save that found files at its destination waits here for the user's word.
        Column {
            objectName: "shareSheetReplace"
            visible: sheet.replaceQuestion.length > 0
            width: actions.width
            spacing: 8
            Text {
                objectName: "shareSheetReplaceQuestion"
                width: parent.width
                textFormat: Text.PlainText
                text: sheet.replaceQuestion
                wrapMode: Text.Wrap
                font { family: "monospace"; pixelSize: 11 }
                color: SorvTheme.text
            }
            Row {
                spacing: 8
                NavRow {
                    objectName: "shareSheet.replace"
                    width: (actions.width - 8) / 2
                    title: "REPLACE"
                    icon: "square.and.arrow.down"
                    MouseArea { anchors.fill: parent; onClicked: sheet.confirmReplace() }
                }
                NavRow {
                    objectName: "shareSheet.keep"
                    width: (actions.width - 8) / 2
                    title: "KEEP IT"
                    icon: "xmark"
                    MouseArea { anchors.fill: parent; onClicked: sheet.cancelReplace() }
                }
            }
        }

        // What went wrong, or what an action did that shows nowhere else.
        Text {
            objectName: "shareSheetOutcome"
            visible: text.length > 0 && sheet.replaceQuestion.length === 0
            width: actions.width
            textFormat: Text.PlainText
            text: sheet.error.length > 0 ? sheet.error : sheet.notice.length > 0 ? sheet.notice : root.note
            wrapMode: Text.Wrap
            font { family: "monospace"; pixelSize: 11 }
            color: sheet.error.length > 0 || (sheet.notice.length === 0 && root.note.length > 0) ? SorvTheme.danger : SorvTheme.muted
        }
    }
}
