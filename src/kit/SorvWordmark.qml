pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Sorv.Look
import Sorv.Kit

// The product wordmark: "SORV" in the pixel face, filled with a gradient from the accent at the
// bottom of the letters to the soft accent at their top; `shine` (0…1) lays a white layer and a
// soft-accent shadow of radius 8 over and around it. Drawn as shapes (no shader effects), so it
// shows with every scene graph backend.
Item {
    id: root

    property real shine: 0

    implicitWidth: word.implicitWidth
    implicitHeight: word.implicitHeight

    WordmarkModel {
        id: mark
        shine: root.shine
        Behavior on shine { NumberAnimation { duration: 80; easing.type: Easing.OutCubic } }
    }

    // Lays the letters out where a plain Text would put them; the shapes draw them.
    Text {
        id: word
        text: "SORV"
        font { family: SorvTheme.pixelFontFamily; pixelSize: 30 }
        visible: false
    }
    TextMetrics {
        id: ink
        font: word.font
        text: word.text
    }
    readonly property real inkTop: word.baselineOffset + ink.tightBoundingRect.y
    readonly property real inkBottom: inkTop + ink.tightBoundingRect.height
    readonly property color soft: SorvTheme.currentAccentSoft

    // The shadow: rings around the letters, wider ones fainter, stacking into a blurred edge.
    Repeater {
        model: mark.shadowOpacity > 0 ? mark.glowRings : []
        Shape {
            id: ring
            required property int index
            required property real modelData
            anchors.fill: parent
            ShapePath {
                strokeWidth: 2 * (ring.index + 1)
                strokeColor: Qt.rgba(root.soft.r, root.soft.g, root.soft.b, root.soft.a * ring.modelData)
                fillColor: "transparent"
                joinStyle: ShapePath.RoundJoin
                capStyle: ShapePath.RoundCap
                PathText { y: root.inkTop; text: word.text; font: word.font }
            }
        }
    }

    Shape {
        objectName: "wordmarkLetters"
        anchors.fill: parent
        ShapePath {
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 0; y1: root.inkBottom
                x2: 0; y2: root.inkTop
                GradientStop { position: 0; color: SorvTheme.currentAccent }
                GradientStop { position: 1; color: root.soft }
            }
            PathText { y: root.inkTop; text: word.text; font: word.font }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: Qt.rgba(1, 1, 1, mark.whiteOpacity)
            PathText { y: root.inkTop; text: word.text; font: word.font }
        }
    }
}
