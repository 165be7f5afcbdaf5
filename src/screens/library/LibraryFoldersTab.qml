pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorv.Look
import Sorv.Kit
import Sorv.Library

// The FOLDERS tab: IMPORT FILE and ADD FOLDER, the captures the capture plug-in handed over, one
// section per linked folder with its audio files, and a short explanation while there are
// neither captures nor folders. Tab reaches every button, row and unlink button (brought into
// sight as it does), Return or Space presses it; Up, Down, Home and End move along the captures
// and files; Delete discards a capture; the Menu key or Shift+F10 opens a row's menu. The keys
// stay on the tab as what held them goes, and come back to their row as its menu closes. The
// listing, the taps and the dimming rules live in `library.linkedFolders` and the import
// pipeline; this file lays them out.
Flickable {
    id: root

    property var library: Library
    readonly property var tab: library.linkedFolders
    readonly property var pipeline: library.importer
    readonly property bool importing: pipeline.running
    // The captures list above the folders; none while the inbox is empty.
    property bool hasCaptures: false
    default property alias capturesContent: capturesSlot.data

    clip: true
    contentWidth: width
    contentHeight: column.height + 32
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    function haptic() { KitServices.haptics.softImpact() }

    // The tab's rows in Tab's order (the unlink buttons between them are Tab's alone).
    function rows() {
        const found = []
        let at = importButton
        for (let steps = 0; at && steps < 10000; ++steps) {
            if (at instanceof FoldersTabRow)
                found.push(at)
            at = at.nextItemInFocusChain(true)
            if (at === importButton)
                break
        }
        return found
    }
    function rowKey(event) {
        const at = root.Window.activeFocusItem as FoldersTabRow
        if (!at)
            return
        const all = root.rows()
        const current = all.indexOf(at)
        if (event.key === Qt.Key_Delete && event.modifiers === Qt.NoModifier) {
            if (!at.discardable)
                return
            event.accepted = true
            // The keys stay on the tab's rows rather than going with the row.
            const next = all[current + 1] ?? all[current - 1] ?? addFolderButton
            next.forceActiveFocus(Qt.TabFocusReason)
            at.discard()
            return
        }
        if (rowKeys.opensMenu(event.key, event.modifiers)) {
            if (!at.menu)
                return
            event.accepted = true
            at.openMenu(12, at.height / 2)
            return
        }
        const to = rowKeys.step(event.key, event.modifiers, current, all.length)
        if (to < 0)
            return
        event.accepted = true
        all[to].forceActiveFocus(Qt.TabFocusReason)
    }
    // Scrolls `item`, inside the tab, into sight.
    function reveal(item) {
        let up = item
        while (up && up !== root.contentItem)
            up = up.parent
        if (!up)
            return
        const top = item.mapToItem(root.contentItem, 0, 0).y - 8
        const bottom = top + item.height + 16
        if (top < root.contentY)
            root.contentY = Math.max(top, 0)
        else if (bottom > root.contentY + root.height)
            root.contentY = Math.max(Math.min(bottom, root.contentHeight) - root.height, 0)
    }

    // The place among the rows of the row that had the keys while they are in a popup (its menu)
    // or lost (the row gone with its menu's action, or a closing popup left them with the
    // window): they come back to the row in that place, the last row, or ADD FOLDER. -1 once
    // they went elsewhere.
    property int keyedPlace: -1
    function encloses(item) {
        for (let at = root.parent; at; at = at.parent) {
            if (at === item)
                return true
        }
        return false
    }
    function inPopup(item) {
        for (let at = item; at; at = at.parent) {
            if (at === Overlay.overlay)
                return true
        }
        return false
    }
    function followKeys() {
        const at = root.Window.activeFocusItem
        if (at instanceof FoldersTabRow)
            root.keyedPlace = root.rows().indexOf(at)
        else if (root.keyedPlace >= 0 && (!at || root.encloses(at)))
            keysBackLater.request()
        else if (!root.inPopup(at))
            root.keyedPlace = -1
    }
    LaterCall {
        id: keysBackLater
        onDue: root.keysBack()
    }
    function keysBack() {
        const at = root.Window.activeFocusItem
        if (root.keyedPlace < 0 || !root.visible || (at && !root.encloses(at)))
            return
        const all = root.rows()
        const to = all[Math.min(root.keyedPlace, all.length - 1)] ?? addFolderButton
        root.keyedPlace = -1
        to.forceActiveFocus(Qt.TabFocusReason)
    }

    Keys.onPressed: event => root.rowKey(event)
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            root.reveal(root.Window.activeFocusItem)
            root.followKeys()
        }
    }
    RowKeys { id: rowKeys }

    Column {
        id: column
        x: 14; y: 16
        width: root.width - 28
        spacing: 16

        Row {
            width: parent.width
            spacing: 8

            KeyButton {
                id: importButton
                objectName: "importFileButton"
                width: (parent.width - 8) / 2
                height: 40
                active: !root.importing
                accessibleName: "IMPORT FILE"
                opacity: active ? 1 : 0.4
                Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
                onClicked: { root.haptic(); root.library.showFileImporter = true }
                Rectangle { anchors.fill: parent; color: SorvTheme.currentAccent }
                ButtonLabel { symbol: "square.and.arrow.down"; label: "IMPORT FILE"; tint: SorvTheme.bg }
                MouseArea {
                    anchors.fill: parent
                    enabled: importButton.active
                    onClicked: importButton.clicked()
                }
            }

            KeyButton {
                id: addFolderButton
                objectName: "addFolderButton"
                width: (parent.width - 8) / 2
                height: 40
                accessibleName: "ADD FOLDER"
                // Stays enabled while an import runs.
                onClicked: { root.haptic(); root.library.showFolderPicker = true }
                Rectangle {
                    anchors.fill: parent
                    color: SorvTheme.surface
                    border.width: 1
                    border.color: Qt.rgba(SorvTheme.currentAccent.r, SorvTheme.currentAccent.g, SorvTheme.currentAccent.b, 0.5)
                }
                ButtonLabel { symbol: "folder.badge.plus"; label: "ADD FOLDER"; tint: SorvTheme.currentAccent }
                MouseArea { anchors.fill: parent; onClicked: addFolderButton.clicked() }
            }
        }

        Column {
            id: capturesSlot
            objectName: "capturesSlot"
            width: parent.width
            spacing: 8
            visible: root.hasCaptures
        }

        Repeater {
            model: root.tab.sections
            delegate: Column {
                id: section
                required property var modelData
                required property int index
                objectName: "folderSection_" + index
                width: column.width
                spacing: 8

                Item {
                    width: parent.width
                    height: 24
                    Text {
                        anchors { left: parent.left; leftMargin: 4; right: unlink.left; verticalCenter: parent.verticalCenter }
                        textFormat: Text.PlainText
                        text: section.modelData.name.toUpperCase()
                        color: SorvTheme.muted
                        elide: Text.ElideRight
                        font { family: "monospace"; pixelSize: 10; bold: true; letterSpacing: 1.5 }
                    }
                    KeyButton {
                        id: unlink
                        objectName: "unlinkButton"
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        width: 24; height: 24
                        accessibleName: "Unlink folder"
                        onClicked: {
                            // The keys go to ADD FOLDER rather than away with the folder's section.
                            if (activeFocus)
                                addFolderButton.forceActiveFocus(Qt.TabFocusReason)
                            root.tab.unlink(section.modelData.id)
                        }
                        QXIcon { anchors.centerIn: parent; width: 11; height: 11; symbol: "xmark"; color: SorvTheme.muted }
                        MouseArea { anchors.fill: parent; onClicked: unlink.clicked() }
                    }
                }

                Text {
                    objectName: "noAudioFiles"
                    visible: section.modelData.listed && section.modelData.files.length === 0
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "No audio files (or access expired — re-add the folder)."
                    color: SorvTheme.muted
                    font { family: "monospace"; pixelSize: 11 }
                }

                Repeater {
                    model: section.modelData.files
                    delegate: FoldersTabRow {
                        id: fileRow
                        required property var modelData
                        objectName: "fileRow_" + modelData.name
                        width: section.width
                        height: Math.max(30, fileName.implicitHeight) + 20
                        accessibleName: modelData.name
                        // Not inactive while an import runs: the tab ignores the tap then.
                        onClicked: root.tab.importFile(fileRow.modelData.path, section.modelData.id)
                        opacity: !root.importing || root.pipeline.jobKey === modelData.path ? 1 : 0.4
                        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }

                        Row {
                            anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
                            spacing: 10
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 4; height: 30
                                color: Qt.rgba(SorvTheme.currentAccent.r, SorvTheme.currentAccent.g, SorvTheme.currentAccent.b, 0.5)
                            }
                            Text {
                                id: fileName
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 4 - importLabel.width - 20
                                textFormat: Text.PlainText
                                text: fileRow.modelData.name
                                color: SorvTheme.text
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font { family: "monospace"; pixelSize: 13; weight: Font.DemiBold }
                            }
                            Text {
                                id: importLabel
                                anchors.verticalCenter: parent.verticalCenter
                                text: "IMPORT"
                                color: SorvTheme.currentAccent
                                font { family: "monospace"; pixelSize: 11; bold: true; letterSpacing: 1 }
                            }
                        }
                        MouseArea { anchors.fill: parent; onClicked: fileRow.clicked() }
                    }
                }
            }
        }

        Text {
            objectName: "foldersExplanation"
            visible: !root.hasCaptures && root.tab.sections.count === 0
            width: parent.width
            topPadding: 4
            wrapMode: Text.WordWrap
            text: "Captures recorded through the SorvAU LV2 plug-in in other hosts (Ardour, Carla, Qtractor…) land here. IMPORT brings any audio file in as a new loop; ADD FOLDER keeps a folder of samples linked for good."
            color: SorvTheme.muted
            font { family: "monospace"; pixelSize: 11 }
        }
    }

    component ButtonLabel: Row {
        property string symbol
        property string label
        property color tint
        anchors.centerIn: parent
        spacing: 8
        QXIcon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; symbol: parent.symbol; color: parent.tint }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: parent.label
            color: parent.tint
            font { family: "monospace"; pixelSize: 12; bold: true; letterSpacing: 1 }
        }
    }
}
