import QtQuick
import Sorv.Look
import Sorv.Kit

// One card of the session settings: the title with its info button, the help panel while its
// title is open, then the content column. Cards without help have neither button nor panel.
Column {
    id: root

    property string title
    property string help
    property bool open: false
    property bool centred: false
    property alias contentSpacing: body.spacing
    default property alias content: body.data
    signal infoTapped()

    readonly property bool showsHelp: help.length > 0 && open

    spacing: 10

    Item {
        width: root.width
        height: 22
        SorvSectionHeader {
            id: heading
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
        }
        InfoButton {
            objectName: "infoButton"
            visible: root.help.length > 0
            anchors { left: heading.right; leftMargin: 6; verticalCenter: parent.verticalCenter }
            open: root.open
            Accessible.name: "About " + root.title
            // The sheet owns which texts are open; the button only asks.
            MouseArea { anchors.fill: parent; onClicked: root.infoTapped() }
        }
    }

    // The help panel opens and closes over 0.18 s, pushing the cards below it along.
    Item {
        objectName: "helpPanel"
        width: root.width
        height: root.showsHelp ? helpBox.height : 0
        visible: height > 0
        clip: true
        Behavior on height { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

        Rectangle {
            id: helpBox
            width: parent.width
            height: helpText.implicitHeight + 16
            opacity: root.showsHelp ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
            color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.45)
            border.width: 1
            border.color: Qt.rgba(SorvTheme.currentAccent.r, SorvTheme.currentAccent.g, SorvTheme.currentAccent.b, 0.35)
            Text {
                id: helpText
                x: 10
                y: 8
                width: parent.width - 20
                textFormat: Text.PlainText
                text: root.help
                wrapMode: Text.Wrap
                font { family: "monospace"; pixelSize: 11 }
                color: SorvTheme.muted
            }
        }
    }

    Column {
        id: body
        width: root.width
    }
}
