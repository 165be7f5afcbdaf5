import QtQuick
import Sorv.Look

// "EXPORT VIDEO": the screen video's three settings on the gear shift (UI, MIC, SAVE) and START,
// with the reason of a refused start, or the caption, under them. `video` is the screen's
// VideoScreenController; `accent` the sketch's colour (the picked take colour first).
Rectangle {
    id: root

    property var video: null
    property color accent: SorvTheme.currentAccent

    signal dismissRequested()

    implicitWidth: 420
    implicitHeight: 380
    color: SorvTheme.bg

    Column {
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 20 }
        spacing: 16

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "EXPORT VIDEO"
            color: SorvTheme.muted
            font { family: "monospace"; pixelSize: 12; bold: true }
        }

        GearShiftPanel {
            objectName: "gearShift"
            width: parent.width
            shift: root.video ? root.video.gearShift : null
            actionLabel: "START"
            accent: root.accent
        }

        Text {
            objectName: "panelLine"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: root.video ? root.video.panelLine : ""
            readonly property bool danger: root.video ? root.video.panelLineDanger : false
            color: danger ? SorvTheme.danger : Qt.rgba(SorvTheme.muted.r, SorvTheme.muted.g, SorvTheme.muted.b, 0.7)
            font { family: "monospace"; pixelSize: 9; bold: danger }
        }
    }
}
