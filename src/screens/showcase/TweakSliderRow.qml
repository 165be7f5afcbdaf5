import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorv.Look
import Sorv.Showcase

// One tuning slider: the label and the formatted value above a slider over its closed range.
// A row with a key edits that SorvTweaks value; the one without edits the demo's sweep length.
ColumnLayout {
    id: root

    required property DemoController demo
    // {index, label, key, min, max}
    required property var row
    readonly property real value: row.key.length > 0 ? SorvTweaks[row.key] : demo.tweakSweepDurationSec
    property alias slider: slider

    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        Text {
            text: root.row.label
            font { family: "monospace"; pixelSize: 11 }
            color: SorvTheme.text
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "valueText"
            text: root.demo.tweakValueText(root.row.index, root.value)
            font { family: "monospace"; pixelSize: 11; bold: true }
            color: SorvTheme.muted
        }
    }

    Slider {
        id: slider
        Layout.fillWidth: true
        from: root.row.min
        to: root.row.max
        value: root.value
        palette.dark: SorvTheme.currentAccent
        palette.midlight: SorvTheme.border
        onMoved: {
            if (root.row.key.length > 0)
                SorvTweaks[root.row.key] = value
            else
                root.demo.tweakSweepDurationSec = value
        }
    }
}
