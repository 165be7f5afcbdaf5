pragma ComponentBehavior: Bound
import QtQuick
import Sorv.Look

// A handful of discrete settings worked by one finger like a gear lever: the finger's height
// picks the row, a sideways push shifts it one state, and the action button runs below. `shift`
// is its GearShiftModel (the rows, the caller's values, the drag and what they set off), made
// by the panel's owner; this file only draws and forwards the pointer and the keys. A click on a
// state chooses it; with the focus (Tab, or a click) Left and Right step the focused row and Up
// and Down move between rows.
Item {
    id: root

    property var shift: null
    property string actionLabel
    property color accent: SorvTheme.currentAccent
    readonly property real rowHeight: shift ? shift.rowHeight : 56

    implicitWidth: 340
    implicitHeight: shift ? shift.implicitHeight : 0
    activeFocusOnTab: true
    Keys.onPressed: event => { event.accepted = root.shift !== null && root.shift.key(event.key) }

    Binding { target: root.shift; property: "width"; value: root.width; when: root.shift !== null }

    Rectangle {
        anchors.fill: parent
        radius: 1
        color: SorvTheme.surface
        // The keyboard's focus shows as the accent around the panel.
        border.color: root.activeFocus ? root.accent : SorvTheme.border
        border.width: root.activeFocus ? 1.5 : 1
    }

    Column {
        id: stack
        x: 12
        y: 12
        width: root.width - 24
        spacing: 4

        Repeater {
            model: root.shift ? root.shift.rows : []
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                readonly property bool focused: root.shift.focusedRow === index
                readonly property int selected: root.shift.shown[index] ?? 0
                readonly property int count: modelData.states.length
                objectName: "gearRow" + index
                width: stack.width
                height: root.rowHeight

                Rectangle {
                    anchors.fill: parent
                    radius: 1
                    color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, row.focused ? 0.06 : 0)
                    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
                }

                Text {
                    id: label
                    x: 4
                    width: 80
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: row.modelData.label
                    color: SorvTheme.muted
                    font { family: "monospace"; pixelSize: 11; bold: true }
                }

                Item {
                    id: strip
                    anchors { left: label.right; leftMargin: 12; right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
                    height: root.rowHeight - 18

                    Rectangle {
                        objectName: "selection"
                        visible: row.count > 0
                        width: strip.width / Math.max(row.count, 1)
                        height: strip.height
                        x: width * row.selected
                        radius: 1
                        color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.16)
                        Behavior on x { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
                    }
                    Row {
                        anchors.fill: parent
                        Repeater {
                            model: row.modelData.states
                            delegate: Text {
                                required property string modelData
                                required property int index
                                width: strip.width / row.count
                                height: strip.height
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                textFormat: Text.PlainText
                                text: modelData
                                color: index === row.selected ? root.accent
                                                              : Qt.rgba(SorvTheme.muted.r, SorvTheme.muted.g, SorvTheme.muted.b, 0.6)
                                font { family: SorvTheme.fontFamily; pixelSize: 13; bold: index === row.selected }
                            }
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 1
                        color: "transparent"
                        border.width: row.focused ? 1.5 : 1
                        border.color: row.focused ? root.accent
                                                  : Qt.rgba(SorvTheme.border.r, SorvTheme.border.g, SorvTheme.border.b, 0.5)
                    }
                }
            }
        }

        Item {
            width: stack.width
            height: root.rowHeight + 8

            Rectangle {
                objectName: "gearAction"
                y: 8
                width: parent.width
                height: root.rowHeight
                radius: 1
                color: root.accent
                opacity: root.shift && root.shift.actionPressed ? 0.8 : 1
                Accessible.role: Accessible.Button
                Accessible.name: root.actionLabel
                Accessible.onPressAction: if (root.shift) root.shift.pressAction()

                Text {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: root.actionLabel
                    color: "white"
                    font { family: SorvTheme.boldFontFamily; pixelSize: 15; bold: true }
                }
            }
        }
    }

    // One drag over the whole panel; a press on the action button is the button's alone.
    MouseArea {
        anchors.fill: parent
        preventStealing: true
        enabled: root.shift !== null
        onPressed: (mouse) => { root.forceActiveFocus(Qt.MouseFocusReason); root.shift.press(mouse.x, mouse.y) }
        onPositionChanged: (mouse) => root.shift.move(mouse.x, mouse.y)
        onReleased: (mouse) => root.shift.release(mouse.x, mouse.y)
        onCanceled: root.shift.release(-1, -1)
    }
}
