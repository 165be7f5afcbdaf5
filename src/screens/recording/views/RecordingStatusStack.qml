import QtQuick
import Sorv.Look
import Sorv.Kit
import Sorv.Store

// The column of status rows over the top of the canvas: the engine card, the line of a tape
// still loading, the App-Intent arm line, "TAPE FULL" and the take-save row. `status` is the screen's RecordingStatus.
Column {
    id: stack

    property var status
    readonly property string card: status ? status.engineCard : ""

    spacing: 0

    // ---- Engine card ----
    Item {
        width: stack.width
        height: visible ? cardPanel.height + 8 : 0
        visible: stack.card !== ""
        opacity: visible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }

        Rectangle {
            id: cardPanel
            objectName: "engineCard"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(340, stack.width - 32)
            height: cardColumn.implicitHeight + 20
            color: Qt.rgba(SorvTheme.bg.r, SorvTheme.bg.g, SorvTheme.bg.b, 0.9)
            SorvShadow { strength: 0.55; blur: 12; offsetY: 4 }

            Column {
                id: cardColumn
                anchors.centerIn: parent
                width: parent.width - 28
                spacing: 8

                Text {
                    objectName: "engineCardText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: stack.status ? stack.status.engineCardText : ""
                    color: stack.status && stack.status.engineCardDanger ? SorvTheme.danger : SorvTheme.text
                    font.family: "monospace"
                    font.pixelSize: 10
                    font.bold: true
                    font.letterSpacing: 2
                }
                Text {
                    objectName: "engineCardDetail"
                    width: parent.width
                    visible: text !== ""
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAnywhere
                    textFormat: Text.PlainText
                    text: stack.status ? stack.status.engineCardDetail : ""
                    color: SorvTheme.muted
                    font.family: "monospace"
                    font.pixelSize: 10
                }

                Item {
                    id: cardControl
                    // A card without a button waits for something that comes by itself: a bar.
                    readonly property bool waits: stack.status ? stack.status.engineCardButton === "" : false
                    anchors.horizontalCenter: parent.horizontalCenter
                    // An effect that hangs won't come back by itself: its card ends with its words.
                    visible: stack.card !== "renderHung"
                    width: waits ? 160 : cardButton.width
                    height: 36

                    QXWorkBar {
                        visible: cardControl.waits
                        anchors.centerIn: parent
                        width: 160
                        height: 6
                        tint: SorvTheme.currentAccent
                    }

                    TransportButton {
                        id: cardButton
                        objectName: "engineCardButton"
                        visible: !cardControl.waits
                        width: Math.max(112, label.implicitWidth + 28)
                        height: 36
                        accessibleName: label.text
                        onClicked: stack.status.pressEngineCardButton()

                        Rectangle {
                            anchors.fill: parent
                            color: stack.status && stack.status.engineCardDanger ? SorvTheme.danger : SorvTheme.surface
                            Text {
                                id: label
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: stack.status ? stack.status.engineCardButton : ""
                                color: stack.status && stack.status.engineCardDanger ? "white" : SorvTheme.text
                                font.family: "monospace"
                                font.pixelSize: 11
                                font.bold: true
                                font.letterSpacing: 2
                            }
                        }
                    }
                }
            }
        }
    }

    // ---- The tape still loading ----
    Item {
        width: stack.width
        height: visible ? loadingPanel.height + 8 : 0
        visible: stack.status ? stack.status.tapeLoadingText !== "" && stack.card === "" : false

        Rectangle {
            id: loadingPanel
            objectName: "tapeLoadingLine"
            anchors.horizontalCenter: parent.horizontalCenter
            width: loadingText.implicitWidth + 24
            height: loadingText.implicitHeight + 16
            color: Qt.rgba(SorvTheme.bg.r, SorvTheme.bg.g, SorvTheme.bg.b, 0.85)
            Accessible.role: Accessible.StaticText
            Accessible.name: loadingText.text
            Text {
                id: loadingText
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: stack.status ? stack.status.tapeLoadingText : ""
                color: SorvTheme.currentAccent
                font.family: "monospace"
                font.pixelSize: 10
                font.bold: true
                font.letterSpacing: 2
            }
        }
    }

    // ---- Arm line of a start-recording request ----
    Item {
        width: stack.width
        height: visible ? armPanel.height + 8 : 0
        visible: stack.status ? stack.status.armLineShown : false

        Rectangle {
            id: armPanel
            objectName: "armLine"
            anchors.horizontalCenter: parent.horizontalCenter
            width: armColumn.implicitWidth + 24
            height: armColumn.implicitHeight + 16
            color: Qt.rgba(SorvTheme.bg.r, SorvTheme.bg.g, SorvTheme.bg.b, 0.85)
            Accessible.role: Accessible.StaticText
            Accessible.name: stack.status ? stack.status.armLineAccessibleName : ""

            Column {
                id: armColumn
                anchors.centerIn: parent
                spacing: 6
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    textFormat: Text.PlainText
                    text: stack.status ? stack.status.armLineText : ""
                    color: stack.status && stack.status.armStatus === "micBusy" ? SorvTheme.danger
                                                                                : SorvTheme.currentAccent
                    font.family: "monospace"
                    font.pixelSize: 10
                    font.bold: true
                    font.letterSpacing: 2
                }
                QXWorkBar {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: stack.status ? stack.status.armStatus === "arming" : false
                    width: 96
                    height: 4
                    tint: SorvTheme.currentAccent
                }
            }
        }
    }

    // ---- TAPE FULL ----
    Item {
        width: stack.width
        height: visible ? pill.height + 8 : 0
        visible: stack.status ? stack.status.tapeFull : false

        Rectangle {
            id: pill
            objectName: "tapeFull"
            anchors.horizontalCenter: parent.horizontalCenter
            width: pillText.implicitWidth + 20
            height: pillText.implicitHeight + 10
            color: Qt.rgba(SorvTheme.bg.r, SorvTheme.bg.g, SorvTheme.bg.b, 0.85)
            border.width: 1
            border.color: Qt.rgba(SorvTheme.danger.r, SorvTheme.danger.g, SorvTheme.danger.b, 0.7)
            Text {
                id: pillText
                anchors.centerIn: parent
                text: "TAPE FULL"
                color: SorvTheme.danger
                font.family: "monospace"
                font.pixelSize: 10
                font.bold: true
                font.letterSpacing: 2
            }
        }
    }

    // ---- Take saves: a press on the line, or Return or Space once Tab has reached it, retries
    // the save (or acknowledges the lost take) ----
    Item {
        width: stack.width
        height: takeSaveRow.height

        TakeSaveStatus {
            id: takeSaveRow
            objectName: "takeSaveRow"
            width: parent.width
            model: stack.status ? stack.status.takeSave : null
            accent: SorvTheme.currentAccent
            danger: SorvTheme.danger
            background: SorvTheme.bg
        }
        // The keys' way to the line; the pointer's is the line's own. It stays while the line shows,
        // so the focus outlives the save a retry starts, and presses only what the line offers.
        KeyButton {
            objectName: "takeSaveButton"
            x: takeSaveRow.panel.x
            y: takeSaveRow.panel.y
            width: takeSaveRow.panel.width
            height: takeSaveRow.panel.height
            visible: takeSaveRow.hasStatus
            active: takeSaveRow.actionable
            accessibleName: stack.status ? (stack.status.takeSave.accessibleName || stack.status.takeSave.text) : ""
            onClicked: stack.status.takeSave.activate()
        }
    }
}
