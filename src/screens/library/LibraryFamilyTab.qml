pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorv.Look
import Sorv.Kit
import Sorv.Library

// The PELLIMAR tab: the filter menu at the trailing edge, then the other apps' entries (or an
// empty state that says why there are none). A tap opens an entry's sketch, the play button
// previews its shared file, right-click offers "Copy as Sorv". The rules live in
// `library.familyTab` and the import pipeline.
Item {
    id: root

    property var library: Library
    readonly property var tab: library.familyTab
    readonly property var pipeline: library.importer
    readonly property bool importing: pipeline.running
    // The rows, for tests.
    readonly property alias list: rows

    Item {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 14; rightMargin: 14; topMargin: 8 }
        height: 28

        Item {
            id: filterButton
            objectName: "filterButton"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            width: filterLabel.implicitWidth
            height: parent.height
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: root.tab.filterLabel
            Row {
                id: filterLabel
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                QXIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16; height: 16
                    symbol: "line.3.horizontal.decrease.circle"
                    color: SorvTheme.currentAccent
                }
                Text {
                    objectName: "filterLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: root.tab.filterLabel
                    color: SorvTheme.currentAccent
                    font { family: "monospace"; pixelSize: 12; bold: true }
                }
            }
            MouseArea { anchors.fill: parent; onClicked: filterMenu.popup(0, filterButton.height) }

            LibraryMenu {
                id: filterMenu
                objectName: "filterMenu"
                Repeater {
                    model: root.tab.filterOptions
                    delegate: LibraryMenuItem {
                        required property var modelData
                        objectName: "filter_" + modelData.owner
                        text: modelData.label
                        symbol: modelData.checked ? "checkmark.square.fill" : "square"
                        // The toggle rebuilds these items: close first.
                        onTriggered: {
                            const owner = modelData.owner
                            filterMenu.close()
                            root.tab.toggleFilter(owner)
                        }
                    }
                }
            }
        }
    }

    ContentUnavailable {
        objectName: "familyEmpty"
        visible: root.tab.rows.count === 0
        anchors { horizontalCenter: parent.horizontalCenter; verticalCenter: parent.verticalCenter }
        width: Math.min(parent.width - 28, 420)
        symbol: "square.stack.3d.up"
        title: "No other-app files"
        description: root.tab.emptyDescription
    }

    ListView {
        id: rows
        objectName: "familyRows"
        visible: root.tab.rows.count > 0
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom; topMargin: 2; leftMargin: 14; rightMargin: 14 }
        clip: true
        spacing: 14
        topMargin: 16
        bottomMargin: 16
        model: root.tab.rows
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: SuiteRow {
            id: row
            required property var modelData
            required property int index
            objectName: "suiteRow_" + index
            width: rows.width
            entry: modelData
            isPlaying: root.library.previewID === modelData.id
            playheadFrac: isPlaying && root.library.preview.duration > 0
                          ? Math.min(root.library.preview.currentTime / root.library.preview.duration, 1)
                          : undefined
            opacity: !root.importing || root.pipeline.jobKey === modelData.id ? 1 : 0.4
            Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
            onPlayTapped: root.tab.play(modelData.id)

            MouseArea {
                anchors.fill: parent
                z: -1
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton)
                        rowMenu.popup(mouse.x, mouse.y)
                    else
                        root.tab.open(row.modelData.id)
                }
            }
            LibraryMenu {
                id: rowMenu
                LibraryMenuItem {
                    objectName: "copyAsSorv"
                    text: "Copy as Sorv"
                    symbol: "doc.on.doc"
                    enabled: !root.importing
                    onTriggered: root.tab.copy(row.modelData.id)
                }
            }
        }
    }
}
