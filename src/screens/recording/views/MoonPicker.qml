import QtQuick
import Sorv.Kit
import Sorv.Recording

// A moon button: press to open its menu over the canvas, drag up or down to move the highlight,
// lift to choose; a tap steps to the next option. A right-click asks for the button's context
// menu (what a long press offers), when it has one.
Item {
    id: root

    property alias options: picker.options
    property alias currentIndex: picker.currentIndex
    property alias accent: picker.accent
    property alias header: picker.header
    property alias menu: picker.menu
    property real size: 44
    property real triggerMoon: 26
    property alias stepHeight: picker.stepHeight
    property string accessibleName
    readonly property alias model: picker

    signal commit(int index)
    // The menu opened under the finger.
    signal opened()
    signal contextMenuRequested(point at)

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName

    MoonPickerModel {
        id: picker
        services: KitServices
        stepHeight: 44
        onCommitted: index => root.commit(index)
        onOpenChanged: if (open) root.opened()
    }

    MoonDisc {
        anchors.centerIn: parent
        diameter: root.triggerMoon
        phase: picker.phase
        accent: picker.accent
    }

    // The frame in window coordinates, for the menu's tether.
    function reportFrame() {
        if (!root.Window.window || width <= 0)
            return
        const p = root.mapToItem(null, 0, 0)
        picker.frame = Qt.rect(p.x, p.y, width, height)
    }
    LaterCall {
        id: frameReport
        onDue: root.reportFrame()
    }
    onXChanged: frameReport.request()
    onYChanged: frameReport.request()
    onWidthChanged: frameReport.request()
    Component.onCompleted: frameReport.request()

    MouseArea {
        id: area
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        property point start
        property bool tracking: false
        onPressed: mouse => {
            // The touchable area is the circle inscribed in the frame.
            const dx = mouse.x - width / 2, dy = mouse.y - height / 2
            if (dx * dx + dy * dy > (width / 2) * (width / 2)) {
                mouse.accepted = false
                return
            }
            if (mouse.button === Qt.RightButton) {
                root.contextMenuRequested(Qt.point(mouse.x, mouse.y))
                return
            }
            root.reportFrame()
            tracking = true
            const p = mapToItem(null, mouse.x, mouse.y)
            start = p
            picker.dragChanged(Qt.point(0, 0))
        }
        onPositionChanged: mouse => {
            if (!tracking)
                return
            const p = mapToItem(null, mouse.x, mouse.y)
            picker.dragChanged(Qt.point(p.x - start.x, p.y - start.y))
        }
        onReleased: { if (tracking) picker.dragEnded(); tracking = false }
        onCanceled: { if (tracking) picker.dragEnded(); tracking = false }
    }
}
