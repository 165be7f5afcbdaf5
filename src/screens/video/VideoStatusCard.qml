import QtQuick
import Sorv.Look

// The screen video's card in the recording screen's status stack: the work under way (stopping,
// cropping with its percentage, saving to the Videos folder), the kept video with SHARE and
// DISCARD, or the capture that produced nothing with CLOSE. Takes no touches while it works.
Rectangle {
    id: card

    property var video: null
    readonly property string form: video ? video.cardForm : ""

    objectName: "videoStatusCard"
    width: 280
    height: visible ? column.implicitHeight + 24 : 0
    visible: video !== null && video.cardShown
    opacity: visible ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
    enabled: form !== "processing"
    color: Qt.rgba(SorvTheme.bg.r, SorvTheme.bg.g, SorvTheme.bg.b, 0.92)

    component CardButton: Rectangle {
        id: button
        property string title
        property color foreground
        signal clicked()
        width: label.implicitWidth + 20
        height: 30
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.onPressAction: button.clicked()
        Text {
            id: label
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: button.title
            color: button.foreground
            font { family: "monospace"; pixelSize: 10; bold: true; letterSpacing: 1 }
        }
        MouseArea { anchors.fill: parent; onClicked: button.clicked() }
    }

    Column {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 8

        Item {
            width: parent.width
            height: title.implicitHeight
            Text {
                id: title
                objectName: "videoCardTitle"
                anchors { left: parent.left; right: percent.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                textFormat: Text.PlainText
                text: card.video ? card.video.cardTitle : ""
                elide: Text.ElideRight
                color: card.form === "processing" ? SorvTheme.text
                     : card.video && card.video.cardTitleDanger ? SorvTheme.danger : SorvTheme.currentAccent
                font { family: "monospace"; pixelSize: 10; bold: true; letterSpacing: 1.5 }
            }
            Text {
                id: percent
                objectName: "videoCardPercent"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                textFormat: Text.PlainText
                text: card.video ? card.video.cardPercent : ""
                color: SorvTheme.text
                font { family: "monospace"; pixelSize: 10; bold: true; letterSpacing: 1.5 }
            }
        }

        QXWorkBar {
            visible: card.form === "processing"
            width: parent.width
            height: 8
            fraction: card.video ? card.video.cardBarFraction : undefined
            tint: SorvTheme.currentAccent
        }

        Text {
            objectName: "videoCardLine"
            visible: card.form === "kept" || card.form === "error"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: card.video ? card.video.cardLine : ""
            color: SorvTheme.muted
            font { family: "monospace"; pixelSize: 9 }
        }

        Row {
            visible: card.form === "kept" || card.form === "error"
            spacing: 8
            CardButton {
                objectName: "videoCardShare"
                visible: title !== ""
                title: card.video ? card.video.cardShareLabel : ""
                foreground: SorvTheme.bg
                color: SorvTheme.currentAccent
                onClicked: card.video.share()
            }
            CardButton {
                objectName: "videoCardDismiss"
                title: card.video ? card.video.cardDismissLabel : ""
                foreground: SorvTheme.text
                color: SorvTheme.surface
                onClicked: card.video.dismissCard()
            }
        }
    }
}
