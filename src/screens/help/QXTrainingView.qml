pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorv.Look
import Sorv.Help

// The training checklists. Each presentation catches up: the steps found since the last viewing
// are highlighted, scrolled into view and checked one after another, then marked seen. A scroll
// by the user (drag, wheel, touchpad, scroll bar) stops the automatic scrolling for the rest of
// the presentation. Create one per presentation.
Rectangle {
    id: root

    property string appName: "SORV"
    readonly property alias reveal: catchUp
    readonly property alias list: flick
    signal done()

    readonly property color bright: Qt.rgba(0.95, 0.95, 0.95, 1)
    readonly property color dim: Qt.rgba(0.58, 0.58, 0.58, 1)
    property var rows: ({})

    color: SorvTheme.bg

    TrainingReveal {
        id: catchUp
        services: HelpServices
        onScrollRequested: id => root.centre(id)
    }

    // Scrolls the list so the step's row sits in the middle.
    function centre(id) {
        const row = rows[id]
        if (!row)
            return
        const y = row.mapToItem(flick.contentItem, 0, 0).y + row.height / 2 - flick.height / 2
        autoScroll.to = Math.max(0, Math.min(y, flick.contentHeight - flick.height))
        autoScroll.restart()
    }

    Component.onCompleted: catchUp.start()
    Component.onDestruction: catchUp.stop()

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
                    text: qsTr("TRAINING")
                    font { family: "monospace"; pixelSize: 11; bold: true; letterSpacing: 3 }
                    color: root.dim
                }
                Row {
                    spacing: 8
                    Text {
                        id: appTitle
                        textFormat: Text.PlainText
                        text: root.appName.toUpperCase()
                        font { family: "monospace"; pixelSize: 23; bold: true }
                        color: root.bright
                    }
                    Text {
                        objectName: "trainingCounter"
                        anchors.baseline: appTitle.baseline
                        textFormat: Text.PlainText
                        text: catchUp.counter
                        font { family: "monospace"; pixelSize: 13; bold: true }
                        color: SorvTheme.currentAccent
                    }
                }
            }
        }

        Flickable {
            id: flick
            objectName: "trainingList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: tracks.implicitHeight + 36
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

            // Any move of the list that the reveal did not make is the user's: a drag, the wheel,
            // a touchpad, the scroll bar or the keyboard (dragging alone misses all but the first).
            onContentYChanged: if (!autoScroll.running) catchUp.userScroll()

            NumberAnimation {
                id: autoScroll
                objectName: "autoScroll"
                target: flick
                property: "contentY"
                duration: 350
                easing.type: Easing.InOutQuad
            }

            ColumnLayout {
                id: tracks
                x: 18
                y: 18
                width: flick.width - 36
                spacing: 26

                Repeater {
                    model: catchUp.tracks
                    delegate: ColumnLayout {
                        id: track
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 12

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            Text {
                                textFormat: Text.PlainText
                                text: track.modelData.title.toUpperCase()
                                font { family: "monospace"; pixelSize: 11; bold: true; letterSpacing: 2 }
                                color: SorvTheme.currentAccent
                            }
                            Item { Layout.fillWidth: true }
                            Text {
                                textFormat: Text.PlainText
                                text: catchUp.checked, catchUp.trackCounter(track.index)
                                font { family: "monospace"; pixelSize: 10; bold: true }
                                color: root.dim
                            }
                        }

                        Repeater {
                            model: track.modelData.steps
                            delegate: Rectangle {
                                id: step
                                required property var modelData
                                readonly property bool isChecked: catchUp.checked.indexOf(modelData.id) >= 0
                                readonly property string version: isChecked ? catchUp.foundVersion(modelData.id) : ""
                                objectName: "step-" + modelData.id
                                Layout.fillWidth: true
                                implicitHeight: stepRow.implicitHeight + 12
                                color: catchUp.focus === modelData.id
                                       ? Qt.rgba(SorvTheme.currentAccent.r, SorvTheme.currentAccent.g, SorvTheme.currentAccent.b, 0.12)
                                       : "transparent"
                                Behavior on color { ColorAnimation { duration: 300 } }
                                Component.onCompleted: root.rows[modelData.id] = step

                                RowLayout {
                                    id: stepRow
                                    anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 8; rightMargin: 8; topMargin: 6 }
                                    spacing: 12
                                    QXTrainingCheck {
                                        Layout.alignment: Qt.AlignTop
                                        checked: step.isChecked
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        Layout.alignment: Qt.AlignTop
                                        spacing: 2
                                        Text {
                                            textFormat: Text.PlainText
                                            text: step.modelData.title
                                            font { family: SorvTheme.fontFamilyFor(Font.DemiBold); pixelSize: 16; weight: Font.DemiBold }
                                            color: step.isChecked ? root.bright : root.dim
                                        }
                                        Text {
                                            Layout.fillWidth: true
                                            textFormat: Text.PlainText
                                            text: step.modelData.line
                                            font { family: SorvTheme.fontFamily; pixelSize: 14 }
                                            color: root.dim
                                            wrapMode: Text.Wrap
                                        }
                                    }
                                    Column {
                                        Layout.alignment: Qt.AlignTop
                                        spacing: 1
                                        visible: opacity > 0
                                        opacity: step.version.length > 0 ? 1 : 0
                                        Behavior on opacity { NumberAnimation { duration: 250 } }
                                        Text {
                                            anchors.right: parent.right
                                            text: qsTr("FOUND")
                                            font { family: "monospace"; pixelSize: 8; bold: true; letterSpacing: 1.5 }
                                            color: root.dim
                                        }
                                        Text {
                                            anchors.right: parent.right
                                            textFormat: Text.PlainText
                                            text: step.version
                                            font { family: "monospace"; pixelSize: 11; bold: true }
                                            color: SorvTheme.currentAccent
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: 44 + 36
            QXToolButtonStyle {
                objectName: "doneButton"
                anchors { fill: parent; margins: 18 }
                text: qsTr("DONE")
                active: true
                tint: SorvTheme.currentAccent
                onClicked: root.done()
            }
        }
    }
}
