pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Sorv.Look
import Sorv.Kit
import Sorv.Library

// The home screen: the toolbar (help behind the wordmark, a new sketch behind 録), the tab
// switch, the status row and the tab's content; the sketch list with its row actions, the
// rename and share sheets, and the take-save pull-out tab at the trailing edge. All state lives
// in `library`; this file lays it out and forwards input.
Item {
    id: root

    property var library: Library
    // The list, for tests and the navigation that keeps its place.
    readonly property alias list: sketchList

    function haptic() { KitServices.haptics.softImpact() }
    // A sheet is up over the screen: what lies under it takes neither the pointer nor Tab.
    readonly property bool sheetUp: renameSheet.visible || shareSheet.visible || helpSheet.visible

    Rectangle { anchors.fill: parent; color: SorvTheme.bg }

    Column {
        id: chrome
        anchors { left: parent.left; right: parent.right; top: parent.top }
        spacing: 0
        enabled: !root.sheetUp

        // Toolbar.
        Rectangle {
            width: parent.width
            height: 56
            color: SorvTheme.surface

            KeyButton {
                id: helpButton
                objectName: "helpButton"
                anchors.centerIn: parent
                width: helpLabel.implicitWidth + 16
                height: parent.height
                accessibleName: "Help and settings"
                onClicked: open()
                function open() {
                    root.haptic()
                    keysBefore.take(root.Window)
                    root.library.showHelp = true
                }
                Column {
                    id: helpLabel
                    anchors.centerIn: parent
                    spacing: 2
                    SorvWordmark {
                        anchors.horizontalCenter: parent.horizontalCenter
                        shine: root.library.previewID !== "" ? 0.55 : 0
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 18; height: 2; radius: 1
                        color: SorvTheme.currentAccent
                        opacity: 0.7
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: helpButton.open() }
            }

            KeyButton {
                id: newButton
                objectName: "newRecordingButton"
                anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                width: 44; height: 44
                accessibleName: "New recording"
                onClicked: create()
                function create() { root.haptic(); root.library.createRecording(false) }
                Text {
                    anchors.centerIn: parent
                    text: "録"
                    font.pixelSize: 22
                    color: SorvTheme.currentAccent
                }
                MouseArea { anchors.fill: parent; onClicked: newButton.create() }
            }
        }

        Item {
            width: parent.width
            height: 8 + 30 + 6
            SorvSegmented {
                objectName: "tabs"
                anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 14; rightMargin: 14; topMargin: 8 }
                height: 30
                options: [{ label: "COLLECTIONS", value: 0 }, { label: "PELLIMAR", value: 1 }, { label: "FOLDERS", value: 2 }]
                selection: root.library.tab
                tint: SorvTheme.currentAccent
                onSelected: value => root.library.tab = value
            }
        }

        // The import's progress, or the last failure to report.
        LibraryStatusStrip {
            objectName: "statusStrip"
            width: parent.width
            height: 18
            library: root.library
        }
    }

    Item {
        id: content
        anchors { left: parent.left; right: parent.right; top: chrome.bottom; bottom: parent.bottom }
        enabled: !root.sheetUp

        ListView {
            id: sketchList
            objectName: "sketchList"
            anchors { fill: parent; leftMargin: 14; rightMargin: 14 }
            visible: root.library.tab === 0
            clip: true
            spacing: 14
            topMargin: 16
            bottomMargin: 16
            model: root.library.sketches
            cacheBuffer: 400
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            // The keyboard's way through the list: it has the keys as the library shows (and Tab
            // reaches it while it has rows), Up and Down move along the rows (the current one
            // ringed), Return opens the current sketch.
            activeFocusOnTab: false
            keyNavigationEnabled: true
            // An empty list is no stop for Tab. It leaves the Tab order once the keys have left it
            // (Qt keeps the item that has them in the order).
            function placeInTabOrder() {
                if (count > 0 || !activeFocus)
                    activeFocusOnTab = count > 0
            }
            LaterCall {
                id: tabOrderLater
                onDue: sketchList.placeInTabOrder()
            }
            onCountChanged: tabOrderLater.request()
            Component.onCompleted: placeInTabOrder()
            // Up or Down moved along the list since it got the focus: the ring shows even where
            // the focus came from the app rather than from Tab.
            property bool keyed: false
            onActiveFocusChanged: {
                if (!activeFocus)
                    keyed = false
                else if (currentIndex >= 0)
                    revealCurrent()
                tabOrderLater.request()
            }
            // Up and Down are the view's own; Page Up, Page Down, Home and End go a page of rows or
            // to an end. A row the keys move to, or whose menu they open, is brought into sight
            // (the wheel may have scrolled it away).
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Up || event.key === Qt.Key_Down)
                    keyed = true
                const to = event.key === Qt.Key_Up || event.key === Qt.Key_Down
                           ? -1 : rowKeys.step(event.key, event.modifiers, currentIndex, count, rowsAPage())
                if (to >= 0) {
                    keyed = true
                    currentIndex = to
                    revealCurrent()
                    event.accepted = true
                    return
                }
                const row = currentItem as LibrarySketchRow
                event.accepted = rowKeys.opensMenu(event.key, event.modifiers) && row !== null
                if (event.accepted) {
                    revealCurrent()
                    rowMenu.openOn(row, 24, row.height / 2)
                }
            }
            RowKeys { id: rowKeys }
            function openCurrent() {
                const row = currentItem as LibrarySketchRow
                if (row)
                    root.library.openRecording(row.sketchId)
            }
            // How many whole rows the view shows.
            function rowsAPage() {
                const row = currentItem ? currentItem.height + spacing : 0
                return row > 0 ? Math.max(1, Math.floor((height - topMargin - bottomMargin + spacing) / row)) : 1
            }
            // The current row into sight at once (the view's own glide toward it takes seconds).
            function revealCurrent() {
                positionViewAtIndex(currentIndex, ListView.Contain)
            }
            onCurrentIndexChanged: if (activeFocus) revealCurrent()
            Keys.onReturnPressed: openCurrent()
            Keys.onEnterPressed: openCurrent()
            KeyboardFocus {
                id: listFocus
                item: sketchList
            }

            delegate: LibrarySketchRow {
                id: row
                width: sketchList.width
                library: root.library
                keysShown: listFocus.shown || sketchList.keyed
                onMenuRequested: (x, y) => rowMenu.openOn(row, x, y)
            }
        }

        EmptyState {
            objectName: "noLoops"
            visible: root.library.tab === 0 && root.library.loaded && root.library.count === 0
            symbol: "waveform"
            title: "No loops yet"
            description: "Click 録 to record, or import audio from FOLDERS."
        }
        LibraryFamilyTab {
            id: familyTab
            objectName: "familyTab"
            anchors.fill: parent
            visible: root.library.tab === 1 && root.library.familyAvailable
            library: root.library
        }
        LibraryFoldersTab {
            id: foldersTab
            objectName: "foldersTab"
            anchors.fill: parent
            visible: root.library.tab === 2
            library: root.library
            hasCaptures: root.library.captures.count > 0
            LibraryCapturesSection {
                objectName: "capturesSection"
                width: parent.width
                library: root.library
            }
        }

        EmptyState {
            visible: root.library.tab === 1 && !root.library.familyAvailable
            symbol: "square.stack.3d.up.slash"
            title: "Shared rail unavailable"
            description: "The Pellimar shared folder isn't reachable on this desktop."
        }
    }

    component EmptyState: ContentUnavailable {
        anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: 16 + 48 }
        width: Math.min(parent.width - 28, 420)
    }

    // The take-save pull-out tab lies over the content at the trailing edge without moving it: 24
    // below the chrome, or, where a row's duration or the FILTER button lies there, in the gap
    // nearest to that, following the list as it scrolls.
    function placeSaveTab() {
        if (!saveTab.visible)
            return
        const top = chrome.height
        const preferred = top + 24
        const height = saveTab.height
        const left = root.width - saveTab.width
        const blocked = []
        const walk = item => {
            if (!item.visible)
                return
            if (item.objectName === "durationText" || item.objectName === "filterButton") {
                const r = item.mapToItem(root, 0, 0, item.width, item.height)
                if (r.x + r.width > left && r.y + r.height > top && r.y < root.height)
                    blocked.push([r.y - 2, r.y + r.height + 2])
                return
            }
            for (let i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(content)
        const fits = y => y >= top && y + height <= root.height && blocked.every(b => y + height <= b[0] || y >= b[1])
        let best = fits(preferred) ? preferred : NaN
        for (const b of blocked) {
            for (const y of [b[1], b[0] - height]) {
                if (fits(y) && (isNaN(best) || Math.abs(y - preferred) < Math.abs(best - preferred)))
                    best = y
            }
        }
        saveTab.y = isNaN(best) ? preferred : best
    }
    LaterCall {
        id: saveTabPlacing
        onDue: root.placeSaveTab()
    }
    Connections {
        target: sketchList
        function onContentYChanged() { saveTabPlacing.request() }
        function onContentHeightChanged() { saveTabPlacing.request() }
    }
    Connections {
        target: familyTab.list
        function onContentYChanged() { saveTabPlacing.request() }
    }
    Connections {
        target: root.library
        function onTabChanged() { saveTabPlacing.request() }
    }
    onHeightChanged: saveTabPlacing.request()
    onWidthChanged: saveTabPlacing.request()

    SorvPulloutTab {
        id: saveTab
        objectName: "saveTab"
        enabled: !root.sheetUp
        anchors.right: parent.right
        y: chrome.height + 24
        onVisibleChanged: saveTabPlacing.request()
        onHeightChanged: saveTabPlacing.request()
        onWidthChanged: saveTabPlacing.request()
        visible: root.library.saveTab.kind !== "none"
        kicker: root.library.saveTab.kicker
        line: root.library.saveTab.line
        danger: root.library.saveTab.danger
        accessibleLabel: root.library.saveTab.accessibleName
        hasBar: root.library.saveTab.showsBar
        barFraction: root.library.saveTab.fraction
        onActivated: root.library.saveTab.activate()
    }

    // Sheets: a dimmed list under the one that is up.
    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: root.sheetUp ? 0.45 : 0
        visible: opacity > 0
        MouseArea { anchors.fill: parent }
    }

    RenameSheet {
        id: renameSheet
        objectName: "renameSheet"
        visible: root.library.renameOpen
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: Math.max(parent.height * 0.3, 220)
        library: root.library
    }

    QXShareSheet {
        id: shareSheet
        objectName: "shareSheet"
        visible: root.library.exportShare.length > 0
        anchors.centerIn: parent
        width: 360
        urls: root.library.exportShare
        note: root.library.exportShareNote
        onDismissed: root.library.dismissShare()
    }

    // The help screen, built anew each time it shows (it gives its own haptic as it closes).
    LibraryHelpSheet {
        id: helpSheet
        objectName: "helpSheet"
        active: root.library.showHelp
        visible: active
        anchors.centerIn: parent
        width: Math.min(680, parent.width - 40)
        height: Math.min(860, parent.height - 40)
        onLoaded: {
            item.sheetClose = function() { root.library.showHelp = false }
            item.forceActiveFocus()
        }
    }
    // The rows' menu, opened on one row by a right click or the Menu key (or Shift+F10) on the
    // current row.
    LibraryMenu {
        id: rowMenu
        objectName: "rowMenu"
        property string sketchId
        property bool hasAudio: false
        function openOn(row: LibrarySketchRow, x: real, y: real) {
            rowMenu.sketchId = row.sketchId
            rowMenu.hasAudio = row.hasAudio
            keysBefore.take(root.Window, sketchList.activeFocus ? listFocus.shown || sketchList.keyed : undefined)
            const at = row.mapToItem(root, x, y)
            rowMenu.popup(root, at.x, at.y)
        }
        onClosed: if (!root.sheetUp) keysBefore.giveBack()
        LibraryMenuItem { text: "Rename"; onTriggered: root.library.beginRename(rowMenu.sketchId) }
        LibraryMenuItem {
            text: "Send to Vindle"
            enabled: rowMenu.hasAudio
            onTriggered: root.library.sendToVindle(rowMenu.sketchId)
        }
        LibraryMenuItem { text: "Delete"; onTriggered: root.library.deleteRecording(rowMenu.sketchId) }
    }
    // Where the keys were as help or a row's menu opened: they go back there as the menu closes,
    // or, where it opened a sheet (rename, send), as the sheet closes, once the screen under it
    // takes them again.
    KeysHandedBack {
        id: keysBefore
    }
    LaterCall {
        id: keysBackLater
        onDue: keysBefore.giveBack()
    }
    onSheetUpChanged: if (!sheetUp) keysBackLater.request()

    // The folder picker: the chosen folder is linked. As it closes, the keys go back to where
    // they were before it opened.
    FolderDialog {
        id: folderPicker
        objectName: "folderPicker"
        // The screen is put into its window after it is made: follow it.
        parentWindow: root.Window.window
        currentFolder: root.library.linkedFolders.pickerStart
        onAccepted: { root.library.linkedFolders.link(selectedFolder); root.library.showFolderPicker = false }
        onRejected: root.library.showFolderPicker = false
        onVisibleChanged: if (!visible) keysBeforeFolderPicker.giveBack()
    }
    KeysHandedBack {
        id: keysBeforeFolderPicker
    }
    Connections {
        target: root.library
        function onPresentationsChanged() {
            if (root.library.showFolderPicker && !folderPicker.visible) {
                keysBeforeFolderPicker.take(root.Window)
                folderPicker.open()
            }
        }
    }

    LibraryFileImporter {
        objectName: "fileImporter"
        library: root.library
    }

    // The list takes the keys whenever the library shows, unless a sheet over the window (the
    // release notes, training) holds them.
    function takeKeys() {
        for (let at = root.Window.activeFocusItem; at; at = at.parent) {
            if (at === Overlay.overlay)
                return
        }
        sketchList.forceActiveFocus()
    }
    onVisibleChanged: if (visible) takeKeys()

    Component.onCompleted: {
        library.appear()
        takeKeys()
    }
}
