import QtQuick
import Sorv.Kit

// The pull-out column at the window's trailing edge: one tab for each of `models` (objects with
// a PulloutTabModel's properties), top to bottom, 10 pt apart. The column stands in a frame 220 pt
// high with its content at the bottom, moved up 182 pt: place the frame at the window's trailing
// edge, centred, with a vertical offset of -182. A tab comes in from the trailing edge and goes
// back there.
Item {
    id: root

    property var models: []

    width: column.width
    height: 220

    Column {
        id: column
        anchors { right: parent.right; bottom: parent.bottom }
        spacing: 10

        Repeater {
            model: root.models
            delegate: Item {
                id: slot
                required property var modelData
                required property int index
                readonly property bool shown: modelData.shown
                anchors.right: parent ? parent.right : undefined
                width: tab.implicitWidth
                height: tab.implicitHeight
                visible: shown || slide.running
                clip: false

                SorvPulloutTab {
                    id: tab
                    objectName: "pulloutTab" + slot.index
                    x: slot.shown || KitServices.reduceMotion ? 0 : slot.width + 40
                    Behavior on x { SpringAnimation { id: slide; spring: 3.2; damping: 0.4; epsilon: 0.5 } }
                    kicker: slot.modelData.kicker
                    line: slot.modelData.line
                    danger: slot.modelData.danger
                    hasBar: slot.modelData.hasBar
                    barFraction: slot.modelData.barFraction
                    accessibleLabel: slot.modelData.accessibleLabel
                    onActivated: slot.modelData.activate()
                }
            }
        }
    }
}
