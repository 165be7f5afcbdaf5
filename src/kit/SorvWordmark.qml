import QtQuick
import Sorv.Look
import Sorv.Kit

// The product wordmark: "SORV" in the pixel face with an accent gradient; `shine` (0…1) lays a
// white layer and a soft-accent glow over it.
Item {
    id: root

    property real shine: 0

    implicitWidth: word.implicitWidth
    implicitHeight: word.implicitHeight

    WordmarkModel { id: mark; shine: root.shine }

    Text {
        id: glow
        anchors.centerIn: parent
        text: "SORV"
        font { family: SorvTheme.pixelFontFamily; pixelSize: 30 }
        color: SorvTheme.currentAccentSoft
        opacity: mark.shadowOpacity
        visible: mark.shadowOpacity > 0
        style: Text.Outline
        styleColor: SorvTheme.currentAccentSoft
        scale: 1.08
        Behavior on opacity { NumberAnimation { duration: 80; easing.type: Easing.OutCubic } }
    }

    Text {
        id: word
        anchors.centerIn: parent
        text: "SORV"
        font { family: SorvTheme.pixelFontFamily; pixelSize: 30 }
        color: SorvTheme.currentAccent
        visible: false
    }

    // The gradient, stepped: the accent below, the soft accent over the upper half.
    Text {
        anchors.centerIn: parent
        text: "SORV"
        font: word.font
        color: SorvTheme.currentAccent
    }
    Item {
        anchors.centerIn: parent
        width: word.implicitWidth
        height: word.implicitHeight * 0.5
        anchors.verticalCenterOffset: -height / 2
        clip: true
        Text {
            y: 0
            text: "SORV"
            font: word.font
            color: SorvTheme.currentAccentSoft
            opacity: 0.85
        }
    }

    Text {
        anchors.centerIn: parent
        text: "SORV"
        font: word.font
        color: "white"
        opacity: mark.whiteOpacity
        visible: mark.whiteOpacity > 0
        Behavior on opacity { NumberAnimation { duration: 80; easing.type: Easing.OutCubic } }
    }
}
