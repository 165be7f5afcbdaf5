import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorv.Look

// The glossary of the names given to the app's visible elements: fixed text in the colours of
// the current vibe.
Rectangle {
    id: root

    // [{title, entries: [{term, description}]}]
    required property var glossary

    color: SorvTheme.bg

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 40
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

        ColumnLayout {
            id: column
            x: 18
            width: flick.width - 36
            spacing: 18

            Text {
                Layout.topMargin: 8
                text: qsTr("DESIGN")
                font { family: SorvTheme.fontFamilyFor(Font.Bold); pixelSize: 13; weight: Font.Bold; letterSpacing: 2.5 }
                color: SorvTheme.currentAccent
            }
            Text {
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                text: qsTr("Names of every visible element so we can talk about them precisely. Update this tab when something new ships.")
                font { family: "monospace"; pixelSize: 11 }
                color: SorvTheme.muted
                wrapMode: Text.Wrap
            }

            Repeater {
                model: root.glossary
                delegate: ColumnLayout {
                    id: group
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 12
                    Text {
                        Layout.topMargin: 6
                        textFormat: Text.PlainText
                        text: group.modelData.title.toUpperCase()
                        font { family: "monospace"; pixelSize: 10; bold: true; letterSpacing: 1.5 }
                        color: SorvTheme.currentAccent
                        opacity: 0.75
                    }
                    Repeater {
                        model: group.modelData.entries
                        delegate: ColumnLayout {
                            id: entry
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 3
                            Text {
                                textFormat: Text.PlainText
                                text: entry.modelData.term
                                font { family: "monospace"; pixelSize: 11; bold: true; letterSpacing: 1.2 }
                                color: SorvTheme.text
                            }
                            Text {
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: entry.modelData.description
                                font { family: "monospace"; pixelSize: 11 }
                                color: SorvTheme.muted
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }
    }
}
