pragma ComponentBehavior: Bound
import QtQuick
import Sorv.Look
import Sorv.Kit

// The app's segmented control. `options` is a list of {label, value}; bind `selection` and store
// the value in `selected`. Arrow keys, Home and End move the selection when it has focus; the
// focus Tab gives it shows as a ring.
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

    // Many segments in a narrow row: a label wider than its segment breaks at its spaces and, if it
    // must, gets smaller, and every label takes the size the tightest one needs, so none runs into
    // its neighbours; once one label takes two lines, every label breaks at its first space, so
    // the row reads evenly.
    readonly property real labelSize: {
        const measured = stacked ? stackedFitters : fitters
        let size = 13
        for (let i = 0; i < measured.count; ++i) {
            const fitter = measured.itemAt(i)
            if (fitter)
                size = Math.min(size, fitter.fontInfo.pixelSize)
        }
        return size
    }
    readonly property bool stacked: {
        for (let i = 0; i < fitters.count; ++i) {
            const fitter = fitters.itemAt(i)
            if (fitter && fitter.lineCount > 1)
                return true
        }
        return false
    }
    function stackedLabel(index) {
        return control.labelAt(index).replace(" ", "\n")
    }
    function shownLabel(index) {
        return stacked ? stackedLabel(index) : control.labelAt(index)
    }
    // An unseen label that finds the size at which its text fits a segment.
    component Fitter: Text {
        required property int index
        opacity: 0
        width: control.segmentWidthIn(root.width) - 6
        height: Math.max(30, root.height) - 4
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        fontSizeMode: Text.Fit
        minimumPixelSize: 7
        textFormat: Text.PlainText
        font { family: "monospace"; pixelSize: 13; weight: Font.DemiBold }
    }
    Repeater {
        id: fitters
        model: control.count
        delegate: Fitter { text: control.labelAt(index) }
    }
    // The same labels broken at their first space, as they show once one of them takes two lines.
    Repeater {
        id: stackedFitters
        model: control.count
        delegate: Fitter { text: root.stackedLabel(index) }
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
                Text {
                    objectName: "segmentLabel"
                    anchors { fill: parent; leftMargin: 3; rightMargin: 3; topMargin: 2; bottomMargin: 2 }
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    textFormat: Text.PlainText
                    text: root.shownLabel(parent.index)
                    font { family: "monospace"; pixelSize: root.labelSize; weight: Font.DemiBold }
                    color: parent.isSelected ? SorvTheme.bg : SorvTheme.muted
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: { root.forceActiveFocus(); control.select(parent.index) }
                }
            }
        }
    }

    FocusRing {}
}
