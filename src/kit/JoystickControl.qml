import QtQuick
import Sorv.Look
import Sorv.Kit

// The XY pad. Bind `xValue`/`yValue` to the owner's values and store them in `edited`; the pad
// reads them back, so a refused value shows as the owner holds it. Tab reaches it (a ring shows
// it): the arrow keys move the thumb, Return, Enter or Space centre it.
Item {
    id: root

    property alias xValue: pad.x
    property alias yValue: pad.y
    property string xLabel
    property string yLabel
    property string idleLabel
    property bool showAxisLabels: false
    property bool showIdleLabel: false
    property alias thumbSize: pad.thumbSize
    property alias ringSize: pad.ringSize
    property alias dragRadius: pad.dragRadius
    property alias squareClamp: pad.squareClamp
    property alias tint: pad.tint
    property alias yTopTint: pad.yTopTint
    property alias yBottomTint: pad.yBottomTint
    property real level: 0
    readonly property alias pressed: pad.pressed
    readonly property alias model: pad

    signal edited(real x, real y)
    signal pressChange(bool pressed)
    signal valueChange(real x, real y)
    signal released()

    implicitWidth: pad.ringSize
    implicitHeight: pad.ringSize
    activeFocusOnTab: true
    Keys.onPressed: event => { event.accepted = pad.key(event.key) }
    // Space is also a screen's play key: the focused pad takes it first.
    Keys.onShortcutOverride: event => { event.accepted = event.key === Qt.Key_Space && event.modifiers === Qt.NoModifier }

    JoystickModel {
        id: pad
        services: KitServices
        tint: SorvTheme.currentAccent
        onEdited: (x, y) => root.edited(x, y)
        onPressChange: p => root.pressChange(p)
        onValueChange: (x, y) => root.valueChange(x, y)
        onReleased: root.released()
    }

    readonly property real lit: Math.max(0, Math.min(1, level))
    readonly property color shade: pad.currentTint

    Rectangle {
        id: ring
        anchors.centerIn: parent
        width: pad.ringSize
        height: pad.ringSize
        radius: pad.squareClamp ? 18 : width / 2
        color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, pad.pressed ? 0.85 : 0.001)
        border.width: 1.5
        border.color: Qt.rgba(root.shade.r, root.shade.g, root.shade.b, pad.pressed ? 0.55 : 0)
        Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
    }

    Item {
        anchors.centerIn: parent
        visible: pad.pressed
        Rectangle { anchors.centerIn: parent; width: pad.ringSize - pad.thumbSize; height: 1; color: SorvTheme.muted; opacity: 0.35 }
        Rectangle { anchors.centerIn: parent; width: 1; height: pad.ringSize - pad.thumbSize; color: SorvTheme.muted; opacity: 0.35 }
        Text {
            visible: root.showAxisLabels
            x: pad.ringSize / 2 - 22 - width / 2; y: -14 - height / 2
            textFormat: Text.PlainText
            text: root.xLabel.toUpperCase()
            font { family: "monospace"; pixelSize: 9; bold: true; letterSpacing: 1.5 }
            color: root.shade; opacity: 0.85
        }
        Text {
            visible: root.showAxisLabels
            x: 14 - width / 2; y: -pad.ringSize / 2 + 14 - height / 2
            textFormat: Text.PlainText
            text: root.yLabel.toUpperCase()
            font { family: "monospace"; pixelSize: 9; bold: true; letterSpacing: 1.5 }
            color: root.shade; opacity: 0.85
        }
        Text {
            visible: root.showAxisLabels
            x: -width / 2; y: -pad.ringSize / 2 - 16 - height / 2
            textFormat: Text.PlainText
            text: pad.readout
            font { family: "monospace"; pixelSize: 10; bold: true }
            color: root.shade
        }
    }

    Item {
        id: thumb
        width: pad.thumbSize
        height: pad.thumbSize
        x: (root.width - width) / 2 + pad.thumbOffset.x
        y: (root.height - height) / 2 + pad.thumbOffset.y

        Canvas {
            id: disc
            anchors.fill: parent
            anchors.margins: -16
            property color fill: root.shade
            property real white: root.lit
            property color outline: pad.pressed ? Qt.rgba(root.shade.r, root.shade.g, root.shade.b, 0.8)
                                                : pad.offCentre ? Qt.rgba(root.shade.r, root.shade.g, root.shade.b, 0.6)
                                                                : SorvTheme.border
            property real glow: pad.pressed ? 0.45 : root.lit * 0.6
            property real glowRadius: pad.pressed ? 14 : root.lit * 6
            property point cut: pad.crescentCut
            property bool crescent: pad.hasCrescent
            onFillChanged: requestPaint()
            onWhiteChanged: requestPaint()
            onOutlineChanged: requestPaint()
            onCutChanged: requestPaint()
            onCrescentChanged: requestPaint()
            onGlowChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const c = width / 2, r = pad.thumbSize / 2
                ctx.save()
                ctx.shadowColor = Qt.rgba(fill.r, fill.g, fill.b, glow)
                ctx.shadowBlur = glowRadius
                ctx.beginPath()
                ctx.arc(c, c, r, 0, 2 * Math.PI)
                ctx.fillStyle = fill
                ctx.fill()
                ctx.restore()
                ctx.beginPath()
                ctx.arc(c, c, r, 0, 2 * Math.PI)
                ctx.fillStyle = Qt.rgba(1, 1, 1, white)
                ctx.fill()
                ctx.lineWidth = 1.5
                ctx.strokeStyle = outline
                ctx.beginPath()
                ctx.arc(c, c, r - 0.75, 0, 2 * Math.PI)
                ctx.stroke()
                if (crescent) {
                    ctx.globalCompositeOperation = "destination-out"
                    ctx.beginPath()
                    ctx.arc(c + cut.x, c + cut.y, r + 1, 0, 2 * Math.PI)
                    ctx.fillStyle = "black"
                    ctx.fill()
                }
            }
        }
    }

    Text {
        visible: !pad.pressed && root.showIdleLabel
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.height / 2 + pad.thumbSize / 2 + 10 - height / 2
        textFormat: Text.PlainText
        text: pad.caption(root.idleLabel, root.xLabel, root.yLabel)
        font { family: "monospace"; pixelSize: 8; letterSpacing: 1.5 }
        color: SorvTheme.muted
        opacity: 0.45
    }

    MouseArea {
        anchors.fill: parent
        property point start
        property bool tracking: false
        onPressed: mouse => {
            tracking = pad.accepts(Qt.point(mouse.x - (root.width - pad.ringSize) / 2, mouse.y - (root.height - pad.ringSize) / 2))
            mouse.accepted = tracking
            if (!tracking)
                return
            start = Qt.point(mouse.x, mouse.y)
            pad.dragChanged(Qt.point(0, 0))
        }
        onPositionChanged: mouse => { if (tracking) pad.dragChanged(Qt.point(mouse.x - start.x, mouse.y - start.y)) }
        onReleased: { if (tracking) pad.dragEnded(); tracking = false }
        onCanceled: { if (tracking) pad.dragEnded(); tracking = false }
    }
    FocusRing {}
}
