import QtQuick
import Sorv.Look
import Sorv.Library

// The strip under the library's toolbar: while an import runs, "IMPORTING …" with the item's
// progress bar (its working state for a capture); otherwise the last error line, if any.
Item {
    id: root

    property var library: Library
    readonly property var pipeline: library.importer

    implicitHeight: 18

    Row {
        id: job
        objectName: "importJob"
        anchors { fill: parent; leftMargin: 14; rightMargin: 14 }
        spacing: 8
        opacity: root.pipeline.running ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }

        Text {
            id: label
            objectName: "importJobLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, job.width - bar.width - job.spacing)
            textFormat: Text.PlainText
            text: root.pipeline.jobLabel
            color: SorvTheme.currentAccent
            elide: Text.ElideRight
            font { family: "monospace"; pixelSize: 10; bold: true; letterSpacing: 1 }
        }
        QXWorkBar {
            id: bar
            objectName: "importBar"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(120, job.width / 3)
            height: 4
            fraction: root.pipeline.fraction
            tint: SorvTheme.currentAccent
        }
    }

    Text {
        objectName: "statusRow"
        anchors { fill: parent; leftMargin: 14; rightMargin: 14 }
        verticalAlignment: Text.AlignVCenter
        opacity: root.pipeline.running ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
        textFormat: Text.PlainText
        text: root.library.statusError
        color: SorvTheme.danger
        elide: Text.ElideRight
        font { family: "monospace"; pixelSize: 10 }
    }
}
