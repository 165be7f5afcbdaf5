import QtQuick
import QtQuick.Controls.Basic
import Sorv.Look
import Sorv.Kit
import Sorv.Share

// "→ #PELLIMAR": the caption of a post of the open sketch, its stage while it renders and
// uploads, why it failed with a retry, and SIGN OUT. While the post is working, Escape does not
// close the sheet (the close button still does; the hints say what closing does).
SorvSheetChrome {
    id: root

    required property ShareController controller

    title: "→ #PELLIMAR"
    onClosing: KitServices.haptics.softImpact()
    implicitWidth: 420
    implicitHeight: 52 + 1 + 10 + column.implicitHeight + 24
    escapeCloses: !controller.isWorking

    Rectangle { anchors.fill: parent; color: SorvTheme.bg }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 18; rightMargin: 18; topMargin: 10 }
        spacing: 12

        Text {
            objectName: "sketchLine"
            width: parent.width
            textFormat: Text.PlainText
            text: root.controller.sketchLine
            color: SorvTheme.text
            font { family: "monospace"; pixelSize: 12; weight: Font.DemiBold }
            elide: Text.ElideRight
        }
        Text {
            objectName: "aboutLine"
            width: parent.width
            textFormat: Text.PlainText
            text: root.controller.aboutLine
            wrapMode: Text.Wrap
            color: SorvTheme.muted
            font { family: "monospace"; pixelSize: 11 }
        }
        Rectangle {
            width: parent.width
            // The field's whole height inside the 1 px border: a field cut shorter than its text
            // isn't drawn below its last line's baseline (an "_" vanishes). Three lines at most,
            // then it scrolls.
            height: Math.min(captionField.implicitHeight + 2, 3 * captionMetrics.height + 20)
            color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.6)
            border.color: SorvTheme.border
            border.width: 1
            FontMetrics { id: captionMetrics; font: captionField.font }
            Flickable {
                id: captionScroll
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                contentHeight: captionField.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                TextArea.flickable: TextArea {
                    id: captionField
                    objectName: "captionField"
                    enabled: !root.controller.isWorking
                    padding: 9
                    wrapMode: TextEdit.Wrap
                    placeholderText: "say something"
                    placeholderTextColor: SorvTheme.muted
                    color: SorvTheme.text
                    font { family: "monospace"; pixelSize: 13 }
                    background: null
                    text: root.controller.caption
                    onTextChanged: if (text !== root.controller.caption) root.controller.caption = text
                }
            }
        }
        Text {
            objectName: "accountLine"
            width: parent.width
            textFormat: Text.PlainText
            text: root.controller.accountLine
            color: SorvTheme.muted
            font { family: "monospace"; pixelSize: 10 }
            elide: Text.ElideRight
        }

        Column {
            id: stageArea
            width: parent.width
            spacing: 8

            Text {
                objectName: "failureLine"
                width: parent.width
                visible: opacity > 0
                opacity: root.controller.stage === "failed" ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
                textFormat: Text.PlainText
                text: root.controller.failureLine
                wrapMode: Text.Wrap
                color: SorvTheme.danger
                font { family: "monospace"; pixelSize: 11; weight: Font.DemiBold }
            }
            Item {
                width: parent.width
                height: Math.max(48, working.visible ? working.implicitHeight : postButton.height)

                Column {
                    id: working
                    objectName: "workingStack"
                    width: parent.width
                    spacing: 6
                    visible: opacity > 0
                    opacity: root.controller.isWorking || root.controller.stage === "busyElsewhere" ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
                    Text {
                        objectName: "statusLine"
                        width: parent.width
                        textFormat: Text.PlainText
                        text: root.controller.statusLine
                        color: SorvTheme.currentAccent
                        font { family: "monospace"; pixelSize: 11; bold: true; letterSpacing: 1 }
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 8
                        elide: Text.ElideRight
                    }
                    QXWorkBar {
                        width: parent.width
                        height: 8
                        visible: root.controller.isWorking
                        tint: SorvTheme.currentAccent
                    }
                    Text {
                        objectName: "statusHint"
                        width: parent.width
                        textFormat: Text.PlainText
                        text: root.controller.statusHint
                        color: SorvTheme.muted
                        font { family: "monospace"; pixelSize: 10 }
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 8
                        elide: Text.ElideRight
                    }
                }
                Rectangle {
                    id: postButton
                    objectName: "postButton"
                    width: parent.width
                    height: 40
                    visible: opacity > 0
                    opacity: root.controller.stage === "idle" || root.controller.stage === "failed" ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
                    color: SorvTheme.currentAccent
                    Accessible.role: Accessible.Button
                    Accessible.name: root.controller.postLabel
                    Text {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: root.controller.postLabel
                        color: SorvTheme.bg
                        font { family: "monospace"; pixelSize: 13; bold: true; letterSpacing: 1 }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: postButton.opacity === 1
                        onClicked: {
                            KitServices.haptics.softImpact()
                            root.controller.startSocialPost(captionField.text)
                        }
                    }
                }
            }
        }

        Text {
            id: signOut
            objectName: "signOutButton"
            text: "SIGN OUT"
            color: SorvTheme.muted
            opacity: root.controller.isWorking ? 0.3 : 1
            font { family: "monospace"; pixelSize: 10 }
            Accessible.role: Accessible.Button
            Accessible.name: "SIGN OUT"
            MouseArea {
                anchors.fill: parent
                enabled: !root.controller.isWorking
                onClicked: root.controller.signOut()
            }
        }
    }
}
