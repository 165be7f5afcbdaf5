pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorv.Look
import Sorv.Kit
import Sorv.Showcase

// The look and the cursor-wake tuning, live: every control writes straight into the app's
// tweaks (or the demo's sweep length); RESET puts the wake and the sweep back, not the vibe.
Rectangle {
    id: root

    required property DemoController demo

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
            spacing: 22

            Text {
                Layout.topMargin: 8
                text: qsTr("TWEAKS")
                font { family: SorvTheme.fontFamilyFor(Font.Bold); pixelSize: 13; weight: Font.Bold; letterSpacing: 2.5 }
                color: SorvTheme.currentAccent
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                SorvSectionHeader { text: "VIBE" }
                SorvSegmented {
                    objectName: "vibePicker"
                    Layout.fillWidth: true
                    options: root.demo.visibleVibes
                    selection: SorvTweaks.vibeIndex
                    onSelected: value => SorvTweaks.vibeIndex = value
                    Accessible.name: qsTr("Vibe")
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Switches the palette and the waveform style. Applies live.")
                    font { family: "monospace"; pixelSize: 10 }
                    color: SorvTheme.muted
                    wrapMode: Text.Wrap
                }
                BlockToggleRow {
                    objectName: "experimentalSwitch"
                    Layout.fillWidth: true
                    label: qsTr("Experimental vibes")
                    checked: SorvTweaks.experimentalMode
                    // The tweaks hold the value; a click flips it there, with no haptic of its own.
                    MouseArea {
                        anchors.fill: parent
                        onClicked: SorvTweaks.experimentalMode = !SorvTweaks.experimentalMode
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Unlocks the in-progress looks (WALL, STRATA) in every vibe picker.")
                    font { family: "monospace"; pixelSize: 10 }
                    color: SorvTheme.muted
                    wrapMode: Text.Wrap
                }
            }

            Repeater {
                model: root.demo.tweakSections
                delegate: ColumnLayout {
                    id: section
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 10
                    SorvSectionHeader { text: section.modelData.title.toUpperCase() }
                    Repeater {
                        model: section.modelData.rows
                        delegate: TweakSliderRow {
                            required property var modelData
                            Layout.fillWidth: true
                            demo: root.demo
                            row: modelData
                        }
                    }
                }
            }

            Rectangle {
                objectName: "resetButton"
                Layout.topMargin: 8
                implicitWidth: resetText.implicitWidth + 28
                implicitHeight: resetText.implicitHeight + 16
                color: "transparent"
                border.width: 1
                border.color: SorvTheme.border
                radius: 1
                Accessible.role: Accessible.Button
                Accessible.name: "RESET"
                Text {
                    id: resetText
                    anchors.centerIn: parent
                    text: qsTr("RESET")
                    font { family: SorvTheme.fontFamilyFor(Font.Bold); pixelSize: 11; weight: Font.Bold; letterSpacing: 2 }
                    color: SorvTheme.muted
                }
                MouseArea { anchors.fill: parent; onClicked: root.demo.resetTweaks() }
            }
        }
    }
}
