import QtQuick
import Sorv.Look
import Sorv.Kit

// The product wordmark: "SORV" in the pixel face, filled with a linear gradient from the accent at
// the bottom to the soft accent at the top. `shine` (0…1) lays white over it and a soft-accent
// shadow (blur 8, no offset) around it; its changes ease out over 80 ms.
Item {
    id: root

    property real shine: 0

    implicitWidth: word.implicitWidth
    implicitHeight: word.implicitHeight

    WordmarkModel { id: mark; shine: root.shine }

    // The text's box and baseline, which the painted gradient text shares with the white layer.
    Text {
        id: word
        anchors.centerIn: parent
        text: "SORV"
        font { family: SorvTheme.pixelFontFamily; pixelSize: 30 }
        visible: false
    }
    FontMetrics { id: metrics; font: word.font }

    Canvas {
        id: painted
        objectName: "wordmarkGradient"
        // Room for the shadow's blur on every side.
        readonly property real pad: 12
        property color bottomColor: SorvTheme.currentAccent
        property color topColor: SorvTheme.currentAccentSoft
        property real shadowStrength: mark.shadowOpacity
        Behavior on shadowStrength { NumberAnimation { duration: 80; easing.type: Easing.OutCubic } }

        anchors.centerIn: parent
        width: word.implicitWidth + 2 * pad
        height: word.implicitHeight + 2 * pad
        onBottomColorChanged: requestPaint()
        onTopColorChanged: requestPaint()
        onShadowStrengthChanged: requestPaint()
        onWidthChanged: requestPaint()

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.font = word.font.pixelSize + "px \"" + word.font.family + "\""
            const gradient = ctx.createLinearGradient(0, pad + word.implicitHeight, 0, pad)
            gradient.addColorStop(0, bottomColor)
            gradient.addColorStop(1, topColor)
            ctx.fillStyle = gradient
            if (shadowStrength > 0) {
                ctx.shadowColor = Qt.rgba(topColor.r, topColor.g, topColor.b, shadowStrength)
                ctx.shadowBlur = 8
            }
            ctx.fillText(word.text, pad, pad + metrics.ascent)
        }
    }

    Text {
        anchors.centerIn: parent
        text: word.text
        font: word.font
        color: "white"
        opacity: mark.whiteOpacity
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 80; easing.type: Easing.OutCubic } }
    }
}
