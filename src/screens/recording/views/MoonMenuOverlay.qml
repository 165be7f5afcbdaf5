pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Sorv.Look
import Sorv.Kit

// The open moon menu over the canvas: a card above the centre with the options' discs fanned in
// a column, the hovered one large, and a glowing tether that bows up from the held moon to the
// card. It only displays; the held moon keeps its drag.
Item {
    id: root

    required property var menuState
    readonly property bool shown: menuState.active
    readonly property point cardCentre: menuState.cardCentre(width, height)
    readonly property alias card: card

    enabled: false
    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

    // The options of the presentation last shown, kept while the card fades out.
    property var options: []
    property color accent: "white"
    property int shownIndex: 0
    property string header: ""
    property string label: ""
    Connections {
        target: root.menuState
        function onChanged() { root.follow() }
    }
    Component.onCompleted: follow()
    function follow() {
        if (!menuState.active)
            return
        options = menuState.options
        accent = menuState.accent
        shownIndex = menuState.shownIndex
        header = menuState.header
        label = menuState.shownLabel
    }

    // Re-read whenever the presentation moves (the method call alone would not track it).
    readonly property point tetherFrom: {
        const trigger = menuState.triggerCenter
        const origin = root.mapToItem(null, 0, 0)
        return Qt.point(trigger.x - origin.x, trigger.y - origin.y)
    }
    readonly property point tetherControl: menuState.tetherControl(tetherFrom, cardCentre)

    // The tether: a blurred glow (nested strokes, widest first) under a thin line.
    Item {
        objectName: "tether"
        anchors.fill: parent
        visible: root.menuState.hasTriggerCenter
        Repeater {
            objectName: "tetherGlow"
            model: root.menuState.tetherGlow
            Shape {
                id: glow
                required property int index
                required property real modelData
                anchors.fill: parent
                z: -1 - index
                ShapePath {
                    strokeWidth: 2 * (glow.index + 1)
                    strokeColor: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, glow.modelData)
                    fillColor: "transparent"
                    capStyle: ShapePath.FlatCap
                    startX: root.tetherFrom.x; startY: root.tetherFrom.y
                    PathQuad { x: root.cardCentre.x; y: root.cardCentre.y; controlX: root.tetherControl.x; controlY: root.tetherControl.y }
                }
            }
        }
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: 1.5
                strokeColor: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.85)
                fillColor: "transparent"
                capStyle: ShapePath.FlatCap
                joinStyle: ShapePath.MiterJoin
                startX: root.tetherFrom.x; startY: root.tetherFrom.y
                PathQuad { x: root.cardCentre.x; y: root.cardCentre.y; controlX: root.tetherControl.x; controlY: root.tetherControl.y }
            }
        }
    }

    Rectangle {
        id: card
        objectName: "moonMenuCard"
        z: 1
        x: root.cardCentre.x - width / 2
        y: root.cardCentre.y - height / 2
        width: Math.max(180, content.implicitWidth + 60)
        height: content.implicitHeight + 52
        radius: 24
        color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.97)
        border.width: 1.5
        border.color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.45)
        scale: root.shown ? 1 : 0.9
        Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
        SorvShadow { radius: card.radius; strength: 0.5; blur: 24; offsetY: 8 }

        Column {
            id: content
            anchors.centerIn: parent
            spacing: 16

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.header !== ""
                textFormat: Text.PlainText
                text: root.header
                color: SorvTheme.muted
                font { family: "monospace"; pixelSize: 10; bold: true; letterSpacing: 1.5 }
                elide: Text.ElideRight
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 18
                Repeater {
                    model: root.options
                    Item {
                        id: option
                        required property int index
                        required property var modelData
                        readonly property bool hovered: index === root.shownIndex
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 92
                        height: hovered ? 92 : 18
                        opacity: hovered ? 1 : 0.32
                        Behavior on height { SpringAnimation { spring: 6; damping: 0.45 } }
                        Behavior on opacity { NumberAnimation { duration: 140 } }
                        MoonDisc {
                            anchors.centerIn: parent
                            diameter: parent.height
                            phase: option.modelData.phase
                            accent: root.accent
                            rotation: root.options.length >= 0 ? root.menuState.discAngle(option.index) : 0
                        }
                    }
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                text: root.label
                color: root.accent
                font { family: "monospace"; pixelSize: 13; bold: true; letterSpacing: 2 }
            }
        }
    }
}
