import QtQuick
import Sorv.Look

// The recording screen's take-save line: the save being written with its bar, a failed save to
// retry, or a lost take to acknowledge. `model` is a TakeSaveStatusModel; the colours come from
// the embedding screen's theme. `shown` follows whether a row shows; `actionable` whether a press
// on it does something (a retry, or the loss acknowledged), and `panel` is the row's own box, for
// an embedder that lays a keyboard control over it.
Item {
    id: status

    property var model
    property color accent: "white"
    property color danger: "red"
    property color background: "black"
    property bool shown: false

    readonly property bool hasStatus: model ? model.hasStatus : false
    readonly property string kind: model ? model.kind : "none"
    readonly property bool actionable: kind === "lost" || (kind === "unsaved" && model.enabled)
    readonly property alias panel: row

    implicitWidth: row.implicitWidth + 32
    implicitHeight: hasStatus ? row.implicitHeight + 8 : 0
    Behavior on implicitHeight { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }

    onHasStatusChanged: if (shown !== hasStatus) shown = hasStatus
    Component.onCompleted: if (shown !== hasStatus) shown = hasStatus

    Rectangle {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        // From the words' own width, not the column's: the column is as wide as the words are laid
        // out, which the row's width decides; reading it back here left the row 20 wide, the text
        // spilling out of it, and a press on the words falling through to what lies beneath.
        implicitWidth: Math.max(label.implicitWidth, bar.width) + 20
        implicitHeight: column.implicitHeight + 12
        width: Math.min(implicitWidth, status.width - 32)
        height: implicitHeight
        color: Qt.rgba(status.background.r, status.background.g, status.background.b, 0.85)
        opacity: status.hasStatus ? (status.kind === "unsaved" && !status.model.enabled ? 0.5 : 1) : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }

        Accessible.role: status.kind === "saving" ? Accessible.StaticText : Accessible.Button
        Accessible.name: status.kind === "saving" ? label.text : (status.model ? status.model.accessibleName : "")

        Column {
            id: column
            anchors.centerIn: parent
            spacing: 5

            Text {
                id: label
                objectName: "takeSaveText"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, row.width - 20)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: status.model ? status.model.text : ""
                color: status.model && status.model.danger ? status.danger : status.accent
                font.family: "monospace"
                font.pixelSize: 10
                font.bold: true
                font.letterSpacing: 2
            }
            QXWorkBar {
                id: bar
                visible: status.kind === "saving"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 140
                height: 6
                fraction: status.model ? status.model.fraction : 0
                tint: status.accent
            }
        }

        // The saving row lets taps through to what lies beneath.
        MouseArea {
            anchors.fill: parent
            enabled: status.actionable
            onClicked: status.model.activate()
        }
    }
}
