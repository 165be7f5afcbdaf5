import QtQuick
import QtQuick.Controls
import Sorv.Look
import Sorv.Kit
import Sorv.Effects

// The plug-in view of one slot: a slider per parameter; a plug-in with its own editor also shows
// it in a window of its own, which opens on appearance and stays until closed or its slot empties.
SorvSheetChrome {
    id: view

    property SorvAudioEngine engine
    property int slot: -1
    signal closed()
    readonly property alias model: plugin

    title: plugin.title
    sheetClose: function() { view.closed() }
    onClosing: KitServices.haptics.softImpact()

    FXPluginViewModel {
        id: plugin
        engine: view.engine
        services: EffectsServices
        slot: view.slot
    }
    Component.onCompleted: plugin.appear()

    Rectangle { anchors.fill: parent; color: SorvTheme.bg }

    // Nothing to show: the sheet says why instead of standing empty.
    Text {
        objectName: "emptyNote"
        visible: plugin.emptyNote !== ""
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 24 }
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: plugin.emptyNote
        font { family: "monospace"; pixelSize: 12 }
        color: SorvTheme.muted
    }

    FXParamList {
        id: list
        objectName: "paramList"
        anchors.fill: parent
        anchors.margins: 16
        spacing: 4
        clip: true
        plugin: plugin
        model: plugin.params
        header: Rectangle {
            id: windowRow
            readonly property FXParamList list: ListView.view as FXParamList
            objectName: "windowRow"
            width: windowRow.list.width
            height: windowRow.list.plugin.windowAvailable ? 44 : 0
            visible: windowRow.list.plugin.windowAvailable
            color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.5)
            border.width: 1
            border.color: SorvTheme.border
            Text {
                anchors { left: parent.left; leftMargin: 12; right: openButton.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: windowRow.list.plugin.windowOpen
                      ? "Plug-in window open"
                      : windowRow.list.plugin.windowFailed ? "The plug-in window could not open" : "Plug-in window closed"
                font { family: "monospace"; pixelSize: 11 }
                color: windowRow.list.plugin.windowFailed ? SorvTheme.danger : SorvTheme.muted
            }
            Rectangle {
                id: openButton
                objectName: "openWindowButton"
                visible: !windowRow.list.plugin.windowOpen
                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                width: 64
                height: 26
                color: "transparent"
                border.width: 1
                border.color: SorvTheme.border
                Accessible.role: Accessible.Button
                Accessible.name: "Open"
                Text {
                    anchors.centerIn: parent
                    text: "OPEN"
                    font { family: "monospace"; pixelSize: 10; bold: true }
                    color: SorvTheme.currentAccent
                }
                MouseArea { anchors.fill: parent; onClicked: windowRow.list.plugin.openWindow() }
            }
        }
        delegate: Rectangle {
            id: param
            // Required, so a row's change reaches the delegate it already has.
            required property var modelData
            readonly property FXParamList list: ListView.view as FXParamList
            objectName: "param:" + modelData.id
            width: param.list.width
            height: 64
            color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.5)
            Column {
                anchors { fill: parent; margins: 10 }
                spacing: 4
                Item {
                    width: parent.width
                    height: nameText.implicitHeight
                    Text {
                        id: nameText
                        anchors { left: parent.left; right: valueText.left; rightMargin: 8 }
                        textFormat: Text.PlainText
                        text: param.modelData.name
                        elide: Text.ElideRight
                        font { family: SorvTheme.fontFamilyFor(Font.DemiBold); pixelSize: 12; weight: Font.DemiBold }
                        color: SorvTheme.text
                    }
                    Text {
                        id: valueText
                        objectName: "valueText"
                        anchors { right: parent.right; verticalCenter: nameText.verticalCenter }
                        textFormat: Text.PlainText
                        text: param.modelData.valueText
                        font { family: "monospace"; pixelSize: 10 }
                        color: SorvTheme.muted
                    }
                }
                Slider {
                    id: slider
                    objectName: "slider"
                    width: parent.width
                    height: 24
                    from: param.modelData.from
                    to: param.modelData.to
                    value: param.modelData.value
                    enabled: param.modelData.to > param.modelData.from
                    onMoved: param.list.plugin.setParameter(param.modelData.id, value)
                    background: Rectangle {
                        x: slider.leftPadding
                        y: slider.topPadding + slider.availableHeight / 2 - height / 2
                        width: slider.availableWidth
                        height: 3
                        color: SorvTheme.border
                        Rectangle {
                            width: slider.visualPosition * parent.width
                            height: parent.height
                            color: SorvTheme.currentAccent
                        }
                    }
                    handle: Rectangle {
                        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                        y: slider.topPadding + slider.availableHeight / 2 - height / 2
                        width: 16
                        height: 16
                        radius: 8
                        color: SorvTheme.currentAccent
                        border.color: SorvTheme.border
                    }
                }
            }
        }
    }
}
