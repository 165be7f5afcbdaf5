import QtQuick
import QtQuick.Controls
import Sorv.Look
import Sorv.Kit
import Sorv.Effects

// The effect picker of one slot: the installed effects, grouped by plug-in class; typing narrows
// them by name or maker, the arrow keys move through them and Return loads the one marked. A tap
// loads one into the slot.
SorvSheetChrome {
    id: view

    property SorvAudioEngine engine
    property int slot: -1
    // However the picker closes: after a load, with the close button or Escape.
    signal closed()
    readonly property alias model: picker

    title: picker.title
    sheetClose: function() { view.closed() }
    onClosing: KitServices.haptics.softImpact()

    FXPickerModel {
        id: picker
        engine: view.engine
        services: EffectsServices
        slot: view.slot
        onDismissRequested: view.closed()
    }
    Component.onCompleted: {
        picker.appear()
        search.forceActiveFocus()
    }
    Component.onDestruction: picker.disappear()

    Rectangle { anchors.fill: parent; color: SorvTheme.bg }

    function loadCurrent() {
        const id = picker.effects.identityAt(list.currentIndex)
        if (id !== "")
            picker.loadEffect(id)
    }

    TextField {
        id: search
        objectName: "effectSearch"
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        placeholderText: "Filter by name or maker"
        color: SorvTheme.text
        placeholderTextColor: SorvTheme.muted
        font { family: SorvTheme.fontFamily; pixelSize: 15 }
        background: Rectangle { color: SorvTheme.surface; border.color: SorvTheme.border; border.width: 1 }
        Accessible.name: "Filter effects"
        FocusRing {}
        onTextEdited: {
            picker.filter = text
            list.currentIndex = 0
            list.positionViewAtBeginning()
        }
        onAccepted: view.loadCurrent()
        Keys.onUpPressed: list.decrementCurrentIndex()
        Keys.onDownPressed: list.incrementCurrentIndex()
        Keys.onPressed: event => {
            const page = Math.max(1, Math.floor(list.height / 54))
            if (event.key === Qt.Key_PageDown) {
                list.currentIndex = Math.min(list.count - 1, list.currentIndex + page)
                event.accepted = true
            } else if (event.key === Qt.Key_PageUp) {
                list.currentIndex = Math.max(0, list.currentIndex - page)
                event.accepted = true
            }
        }
    }

    FXEffectList {
        id: list
        objectName: "effectList"
        anchors { left: parent.left; right: parent.right; top: search.bottom; bottom: parent.bottom; margins: 16 }
        spacing: 4
        clip: true
        picker: picker
        model: picker.effects
        currentIndex: 0
        keyNavigationWraps: false
        // The marked row stays in sight as the keys move it.
        onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
        header: Rectangle {
            id: errorRow
            readonly property FXEffectList list: ListView.view as FXEffectList
            objectName: "pickerError"
            width: errorRow.list.width
            height: errorRow.list.picker.errorMsg.length > 0 ? errorText.implicitHeight + 20 : 0
            visible: errorRow.list.picker.errorMsg.length > 0
            color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.5)
            Text {
                id: errorText
                anchors { left: parent.left; right: parent.right; margins: 12; verticalCenter: parent.verticalCenter }
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: errorRow.list.picker.errorMsg
                font { family: "monospace"; pixelSize: 10 }
                color: SorvTheme.danger
            }
        }
        delegate: Column {
            id: entry
            required property var modelData
            required property int index
            readonly property FXEffectList list: ListView.view as FXEffectList
            width: entry.list.width
            spacing: 4

            // The first effect of a plug-in class carries the class's heading.
            // A hidden heading takes no room in the column; a shown one below another group
            // keeps its distance by its padding (its height bound to its own implicit height
            // looped).
            Text {
                objectName: "effectGroup:" + entry.modelData.category
                visible: entry.modelData.groupStart
                topPadding: entry.index > 0 ? 10 : 0
                leftPadding: 4
                textFormat: Text.PlainText
                text: entry.modelData.category.toUpperCase()
                font { family: SorvTheme.boldFontFamily; pixelSize: 11; bold: true; letterSpacing: 2 }
                color: SorvTheme.muted
            }

            Rectangle {
                id: effectRow
                objectName: "effect:" + entry.modelData.id
                readonly property bool marked: entry.ListView.isCurrentItem
                width: entry.list.width
                height: 50
                color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.5)
                border.width: effectRow.marked ? 1 : 0
                border.color: SorvTheme.currentAccent
                Accessible.role: Accessible.Button
                Accessible.name: entry.modelData.name

                Column {
                    anchors { left: parent.left; leftMargin: 12; right: spinner.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    spacing: 2
                    Text {
                        width: parent.width
                        textFormat: Text.PlainText
                        text: entry.modelData.name
                        elide: Text.ElideRight
                        font { family: SorvTheme.fontFamilyFor(Font.DemiBold); pixelSize: 14; weight: Font.DemiBold }
                        color: SorvTheme.text
                    }
                    Text {
                        width: parent.width
                        textFormat: Text.PlainText
                        text: entry.modelData.manufacturerName
                        elide: Text.ElideRight
                        font { family: "monospace"; pixelSize: 10 }
                        color: SorvTheme.muted
                    }
                }
                BusyIndicator {
                    id: spinner
                    objectName: "loadingSpinner"
                    anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    width: 24
                    height: 24
                    running: entry.list.picker.loadingID === entry.modelData.id
                    visible: running
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        entry.list.currentIndex = entry.index
                        entry.list.picker.loadEffect(entry.modelData.id)
                    }
                }
            }
        }
    }
}
