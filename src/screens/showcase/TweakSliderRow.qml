import QtQuick
import QtQuick.Controls
import Sorv.Look
import Sorv.Showcase

// One tuning slider: the label and the formatted value above a slider over its closed range.
// A row with a key edits that SorvTweaks value; the one without edits the demo's sweep length.
Column {
    id: root

    required property DemoController demo
    // {index, label, key, min, max}
    required property var row
    readonly property real value: row.key.length > 0 ? SorvTweaks[row.key] : demo.tweakSweepDurationSec
    property alias slider: slider

    spacing: 4

    Item {
        width: root.width
        height: label.implicitHeight
        Text {
            id: label
            anchors.left: parent.left
            textFormat: Text.PlainText
            text: root.row.label
            font { family: "monospace"; pixelSize: 11 }
            color: SorvTheme.text
        }
        Text {
            objectName: "valueText"
            anchors.right: parent.right
            textFormat: Text.PlainText
            text: root.demo.tweakValueText(root.row.index, root.value)
            font { family: "monospace"; pixelSize: 11; bold: true }
            color: SorvTheme.muted
        }
    }

    Slider {
        id: slider
        width: root.width
        padding: 0
        implicitHeight: 24
        from: root.row.min
        to: root.row.max
        value: root.value
        onMoved: {
            if (root.row.key.length > 0)
                SorvTweaks[root.row.key] = value
            else
                root.demo.tweakSweepDurationSec = value
        }
        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + (slider.availableHeight - height) / 2
            width: slider.availableWidth
            height: 3
            color: SorvTheme.border
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                color: SorvTheme.currentAccent
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + (slider.availableHeight - height) / 2
            width: 14
            height: 14
            color: slider.pressed ? SorvTheme.text : SorvTheme.currentAccent
            border.width: 1
            border.color: SorvTheme.bg
        }
    }
}
