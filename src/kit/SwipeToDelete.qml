import QtQuick
import Sorv.Look
import Sorv.Kit

// Wraps one list card: a swipe to the left reveals a close and a delete button behind its
// trailing edge; a tap opens the card's item only while the card is closed.
Item {
    id: root

    default property alias content: card.data
    property real buttonWidth: 56
    signal tapped()
    signal deleteRequested()

    implicitHeight: card.childrenRect.height
    clip: true

    SwipeToDeleteModel {
        id: swipe
        services: KitServices
        buttonWidth: root.buttonWidth
        onTapped: root.tapped()
        onDeleteRequested: root.deleteRequested()
    }

    Row {
        id: strip
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        opacity: swipe.buttonsVisible ? 1 : 0
        Behavior on opacity { enabled: !swipe.following; NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        Rectangle {
            width: root.buttonWidth; height: parent.height
            color: SorvTheme.surface
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            QXIcon { anchors.centerIn: parent; width: 16; height: 16; symbol: "xmark"; color: SorvTheme.muted }
            MouseArea { anchors.fill: parent; onClicked: swipe.closeButton() }
        }
        Rectangle {
            width: root.buttonWidth; height: parent.height
            color: SorvTheme.danger
            Accessible.role: Accessible.Button
            Accessible.name: "Delete"
            QXIcon { anchors.centerIn: parent; width: 18; height: 18; symbol: "trash"; color: SorvTheme.text }
            MouseArea { anchors.fill: parent; onClicked: swipe.deleteButton() }
        }
    }

    // Under the card, so the card's own controls (a row's play button) take their clicks first.
    MouseArea {
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: root.width + swipe.offset
        preventStealing: swipe.following
        property point start
        property bool dragging: false
        onPressed: mouse => { start = Qt.point(mouse.x, mouse.y); dragging = false }
        onPositionChanged: mouse => {
            const tx = mouse.x - start.x, ty = mouse.y - start.y
            if (!dragging && Math.hypot(tx, ty) < 25)
                return
            dragging = true
            swipe.dragChanged(tx, ty)
        }
        onReleased: { if (dragging) swipe.dragEnded(); else swipe.tap(); dragging = false }
        onCanceled: { if (dragging) swipe.dragEnded(); dragging = false }
    }

    Item {
        id: card
        objectName: "swipeCard"
        width: root.width
        height: root.height
        x: swipe.offset
        Behavior on x { enabled: !swipe.following; NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    }
}
