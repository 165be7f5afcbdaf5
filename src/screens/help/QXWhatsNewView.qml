pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorv.Look
import Sorv.Help

// One release's notes: a fixed header with the app's name, the version and the date, the
// headline and the items marked by kind, the page link with SHARE when there is one, and GOT IT
// fixed at the bottom. GOT IT reports `dismissed`; the owner records the notes as seen.
Rectangle {
    id: root

    property string appName: "SORV"
    readonly property alias sheet: notes
    signal dismissed()

    readonly property color bright: Qt.rgba(0.95, 0.95, 0.95, 1)
    readonly property color ink: Qt.rgba(0.92, 0.92, 0.92, 1)
    readonly property color dim: Qt.rgba(0.58, 0.58, 0.58, 1)

    function tintOf(kind) {
        return kind === "new" ? SorvTheme.currentAccent : kind === "better" ? ink : dim
    }

    color: SorvTheme.bg

    WhatsNewSheet {
        id: notes
        services: HelpServices
        appName: root.appName
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 36
            color: SorvTheme.surface
            ColumnLayout {
                id: header
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 18 }
                spacing: 4
                Text {
                    text: qsTr("WHAT'S NEW")
                    font { family: "monospace"; pixelSize: 11; bold: true; letterSpacing: 3 }
                    color: root.dim
                }
                Row {
                    spacing: 8
                    Text {
                        id: title
                        objectName: "whatsNewTitle"
                        textFormat: Text.PlainText
                        text: notes.title
                        font { family: "monospace"; pixelSize: 23; bold: true }
                        color: root.bright
                    }
                    Text {
                        anchors.baseline: title.baseline
                        textFormat: Text.PlainText
                        text: notes.date
                        font { family: "monospace"; pixelSize: 11; letterSpacing: 2 }
                        color: root.dim
                    }
                }
            }
        }

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: body.implicitHeight + 36
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

            ColumnLayout {
                id: body
                x: 18
                y: 18
                width: flick.width - 36
                spacing: 14

                Text {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: notes.headline
                    font { family: SorvTheme.fontFamilyFor(Font.DemiBold); pixelSize: 19; weight: Font.DemiBold }
                    color: root.bright
                    wrapMode: Text.Wrap
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    Repeater {
                        model: notes.items
                        delegate: RowLayout {
                            id: item
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 10
                            Rectangle {
                                Layout.alignment: Qt.AlignTop
                                Layout.topMargin: 6
                                width: 9; height: 9
                                color: root.tintOf(item.modelData.kind)
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    textFormat: Text.PlainText
                                    text: item.modelData.label
                                    font { family: "monospace"; pixelSize: 9; bold: true; letterSpacing: 1.5 }
                                    color: root.tintOf(item.modelData.kind)
                                }
                                Text {
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: item.modelData.text
                                    font { family: SorvTheme.fontFamily; pixelSize: 16 }
                                    color: root.bright
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }

                RowLayout {
                    objectName: "linkRow"
                    visible: notes.hasLink
                    Layout.topMargin: 4
                    spacing: 8
                    QXToolButtonStyle {
                        objectName: "linkButton"
                        leftPadding: 14
                        rightPadding: 14
                        implicitHeight: 40
                        text: notes.linkLabel
                        tint: SorvTheme.currentAccent
                        onClicked: notes.openLink()
                    }
                    QXToolButtonStyle {
                        implicitWidth: 104
                        implicitHeight: 40
                        text: qsTr("SHARE")
                        onClicked: notes.shareLink()
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: 44 + 36
            QXToolButtonStyle {
                objectName: "gotItButton"
                anchors { fill: parent; margins: 18 }
                text: qsTr("GOT IT")
                active: true
                tint: SorvTheme.currentAccent
                onClicked: root.dismissed()
            }
        }
    }
}
