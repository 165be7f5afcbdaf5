import QtQuick

// A moon: a disc of `accent` with a same-sized circle, moved right by phase × diameter, cut out of
// it, so a phase of 0 leaves only the rim and 1 is a full moon; the rim is stroked over it.
Item {
    id: root

    property real phase: 1
    property color accent: "white"
    property real diameter: 26

    implicitWidth: diameter
    implicitHeight: diameter
    width: diameter
    height: diameter

    Canvas {
        id: canvas
        anchors.fill: parent
        readonly property real p: Math.max(0, Math.min(1, root.phase))
        property color fill: root.accent
        onPChanged: requestPaint()
        onFillChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const d = Math.min(width, height)
            if (d <= 0)
                return
            const r = d / 2
            const rim = Math.max(0.03 * d, 1)
            ctx.save()
            ctx.beginPath()
            ctx.arc(r, r, r, 0, 2 * Math.PI)
            ctx.fillStyle = fill
            ctx.fill()
            ctx.globalCompositeOperation = "destination-out"
            ctx.beginPath()
            ctx.arc(r + p * d, r, r, 0, 2 * Math.PI)
            ctx.fillStyle = "black"
            ctx.fill()
            ctx.restore()
            ctx.lineWidth = rim
            ctx.strokeStyle = Qt.rgba(fill.r, fill.g, fill.b, 0.6)
            ctx.beginPath()
            ctx.arc(r, r, r - rim / 2, 0, 2 * Math.PI)
            ctx.stroke()
        }
    }
}
