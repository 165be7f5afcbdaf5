import QtQuick
import Sorv.Look
import Sorv.Kit

// The app's segmented control. `options` is a list of {label, value}; bind `selection` and store
// the value in `selected`. Arrow keys, Home and End move the selection when it has focus.
Item {
    id: root

    property alias options: control.options
    property alias selection: control.selection
    property color tint: SorvTheme.currentAccent
    signal selected(var value)

    implicitHeight: 30
    implicitWidth: 300
    activeFocusOnTab: true
    Keys.onPressed: event => { event.accepted = control.key(event.key) }

    SegmentedModel {
        id: control
        services: KitServices
        onSelected: value => root.selected(value)
    }

    Row {
        anchors.fill: parent
        spacing: 4
        Repeater {
            model: control.count
            delegate: Rectangle {
                required property int index
                readonly property bool isSelected: control.selectedIndex === index
                width: control.segmentWidthIn(root.width)
                height: Math.max(30, root.height)
                color: isSelected ? root.tint : SorvTheme.surface
                border.width: 1
                border.color: SorvTheme.border
                Accessible.role: Accessible.PageTab
                Accessible.name: control.labelAt(index)
                Accessible.checked: isSelected
                // A label wider than its segment (many segments in a narrow row) breaks at its
                // spaces and, if it must, gets smaller: it never runs into its neighbours.
                Text {
                    objectName: "segmentLabel"
                    anchors { fill: parent; leftMargin: 3; rightMargin: 3; topMargin: 2; bottomMargin: 2 }
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 7
                    textFormat: Text.PlainText
                    text: control.labelAt(parent.index)
                    font { family: "monospace"; pixelSize: 13; weight: Font.DemiBold }
                    color: parent.isSelected ? SorvTheme.bg : SorvTheme.muted
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: { root.forceActiveFocus(); control.select(parent.index) }
                }
            }
        }
    }
}
