import QtQuick
import QtQuick.Dialogs
import Sorv.Look
import Sorv.Kit

// The in-app share sheet: save a copy, open with the default app, show in the folder, copy the
// path. `completed` fires only after a copy was saved; `dismissed` when the sheet closes.
SorvSheetChrome {
    id: root

    property alias urls: sheet.urls
    signal completed()
    signal dismissed()

    title: "SHARE"
    implicitWidth: 360
    implicitHeight: 52 + 1 + actions.implicitHeight + 24
    onDismissRequested: root.dismissed()
    onClosing: KitServices.haptics.softImpact()

    QXShareSheetModel {
        id: sheet
        onCompleted: { root.completed(); root.dismissed() }
    }

    FileDialog {
        id: fileDialog
        fileMode: FileDialog.SaveFile
        currentFile: sheet.suggestedName
        onAccepted: sheet.saveCopy(selectedFile)
    }
    FolderDialog {
        id: folderDialog
        onAccepted: sheet.saveCopy(selectedFolder)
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
                width: actions.width
                title: modelData.label
                icon: modelData.icon
                opacity: sheet.saving ? 0.5 : 1
                MouseArea {
                    anchors.fill: parent
                    enabled: !sheet.saving
                    onClicked: {
                        switch (parent.modelData.act) {
                        case "save": (sheet.savesIntoFolder ? folderDialog : fileDialog).open(); break
                        case "open": sheet.openWithDefaultApp(); break
                        case "show": sheet.showInFolder(); break
                        case "copy": sheet.copyPath(); break
                        }
                    }
                }
            }
        }

        Text {
            visible: sheet.error.length > 0
            width: actions.width
            text: sheet.error
            wrapMode: Text.Wrap
            font { family: "monospace"; pixelSize: 11 }
            color: SorvTheme.danger
        }
    }
}
