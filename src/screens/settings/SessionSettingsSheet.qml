pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Sorv.Look
import Sorv.Kit
import Sorv.Settings

// The recording screen's "SETTINGS": one scrolling column of eight cards. It edits values that
// belong to others (the screen's look, the engine's, the tuning values, MIDI) through the
// controller the screen hands in; its four ways out are the controller's, which the screen follows.
SorvSheetChrome {
    id: root

    // ---- Given by the recording screen: its settings' controller, which outlives the sheet ----
    required property SessionSettingsController controller
    readonly property alias midiCard: midiContent.model
    readonly property alias flick: scroller

    title: "SETTINGS"
    // Escape is the catalogue's while it covers the settings.
    escapeCloses: !root.controller.showDesignSystem
    onClosing: KitServices.haptics.softImpact()
    Component.onCompleted: root.controller.appear()

    Rectangle {
        anchors.fill: parent
        color: SorvTheme.bg
    }

    Flickable {
        id: scroller
        objectName: "settingsScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: cards.implicitHeight + 46
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: cards
            x: 18
            y: 6
            width: scroller.width - 36
            spacing: 24

            HelpedCard {
                objectName: "card-VIEW"
                title: "VIEW"
                contentSpacing: 10
                SettingsToggle {
                    width: parent.width
                    label: "ZEN MODE"
                    checked: root.controller.minimalUI
                    onFlipRequested: root.controller.flipZen()
                }
                Column {
                    width: parent.width
                    spacing: 6
                    Text {
                        text: qsTr("TRIANGLE DENSITY")
                        font { family: "monospace"; pixelSize: 10; weight: Font.DemiBold; letterSpacing: 1 }
                        color: SorvTheme.muted
                    }
                    SorvSegmented {
                        objectName: "density"
                        width: parent.width
                        options: root.controller.densityOptions
                        selection: root.controller.triangleStride
                        tint: SorvTheme.currentAccent
                        onSelected: value => root.controller.setTriangleStride(value)
                    }
                }
            }

            HelpedCard {
                objectName: "card-VIBE"
                title: "VIBE"
                SettingsTileGrid {
                    id: vibeGrid
                    width: parent.width
                    minimumCell: 74
                    columnSpacing: 6
                    rowSpacing: 6
                    Repeater {
                        model: root.controller.vibeTiles
                        delegate: SettingsChoice {
                            id: vibeTile
                            required property var modelData
                            width: vibeGrid.cellWidth
                            glyph: vibeTile.modelData.glyph
                            label: vibeTile.modelData.title
                            selected: vibeTile.modelData.selected
                            onChosen: root.controller.pickVibe(vibeTile.modelData.vibe)
                        }
                    }
                }
            }

            HelpedCard {
                objectName: "card-SOUND"
                title: "SOUND"
                contentSpacing: 6
                SettingsTextRow {
                    objectName: "fxChainRow"
                    width: parent.width
                    title: qsTr("効 FX CHAIN")
                    badge: root.controller.fxActive ? qsTr("ACTIVE") : ""
                    onTapped: root.controller.openFXChain()
                }
                SettingsSubhead { text: "INPUT" }
                SettingsTileGrid {
                    id: routingGrid
                    width: parent.width
                    fixedColumns: 2
                    columnSpacing: 6
                    rowSpacing: 6
                    Repeater {
                        model: root.controller.routingTiles
                        delegate: SettingsChoice {
                            id: routingTile
                            required property var modelData
                            objectName: "routing-" + routingTile.modelData.routing
                            width: routingGrid.cellWidth
                            label: routingTile.modelData.title
                            selected: root.controller.routing === routingTile.modelData.routing
                            onChosen: root.controller.pickRouting(routingTile.modelData.routing)
                        }
                    }
                }
                SettingsToggle {
                    objectName: "monitorToggle"
                    width: parent.width
                    label: "聞 MONITOR"
                    checked: root.controller.monitor
                    onFlipRequested: root.controller.flipMonitor()
                }
                SettingsSubhead { text: "PLAYBACK" }
                SettingsTileGrid {
                    id: playbackGrid
                    width: parent.width
                    fixedColumns: 2
                    columnSpacing: 6
                    rowSpacing: 6
                    SettingsChoice {
                        width: playbackGrid.cellWidth
                        label: "NORM"
                        selected: root.controller.normalize
                        onChosen: root.controller.pickNormalize(true)
                    }
                    SettingsChoice {
                        width: playbackGrid.cellWidth
                        label: "RAW"
                        selected: !root.controller.normalize
                        onChosen: root.controller.pickNormalize(false)
                    }
                }
            }

            HelpedCard {
                objectName: "card-PAINT"
                title: "PAINT"
                contentSpacing: 8
                SettingsToggle {
                    width: parent.width
                    label: "PAINT MODE"
                    checked: root.controller.paintMode
                    onFlipRequested: root.controller.flipPaint()
                }
                SettingsTileGrid {
                    id: swatchGrid
                    width: parent.width
                    minimumCell: 34
                    columnSpacing: 8
                    rowSpacing: 8
                    Repeater {
                        model: root.controller.swatches
                        delegate: Rectangle {
                            id: swatch
                            required property int index
                            required property color modelData
                            readonly property bool picked: root.controller.selectedSwatch === swatch.index
                            width: swatchGrid.cellWidth
                            height: 34
                            color: swatch.modelData
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: "Colour " + (swatch.index + 1)
                            Accessible.checked: swatch.picked
                            Rectangle {
                                anchors.fill: parent
                                color: "transparent"
                                border.width: swatch.picked ? 2.5 : 1
                                border.color: Qt.rgba(1, 1, 1, swatch.picked ? 0.95 : 0.12)
                            }
                            MouseArea { anchors.fill: parent; onClicked: root.controller.pickSwatch(swatch.index) }
                        }
                    }
                }
            }

            HelpedCard {
                objectName: "card-MIDI"
                title: "MIDI"
                SettingsMIDIContent {
                    id: midiContent
                    width: parent.width
                    midi: SettingsEnvironment.midi
                }
            }

            SettingsCard {
                objectName: "card-MORE"
                width: cards.width
                title: "MORE"
                contentSpacing: 6
                SettingsTextRow {
                    width: parent.width
                    icon: "waveform.badge.mic"
                    title: "AUDIO SETTINGS"
                    onTapped: root.controller.openAudioSettings()
                }
                SettingsTextRow {
                    width: parent.width
                    icon: "video"
                    title: "EXPORT VIDEO"
                    onTapped: root.controller.openExport()
                }
            }

            HelpedCard {
                objectName: "card-SESSION"
                title: "SESSION"
                SettingsTextRow {
                    objectName: "clearRow"
                    width: parent.width
                    icon: "trash"
                    title: qsTr("CLEAR SKETCH")
                    warning: true
                    onTapped: root.controller.clearSketch()
                }
            }

            SettingsCard {
                objectName: "card-DESIGN SYSTEM"
                width: cards.width
                title: "DESIGN SYSTEM"
                SettingsTextRow {
                    width: parent.width
                    icon: "square.grid.2x2"
                    title: "COMPONENTS"
                    onTapped: root.controller.openComponents()
                }
            }
        }
    }

    // A card whose ⓘ opens and closes its help text.
    component HelpedCard: SettingsCard {
        width: cards.width
        help: root.controller.helpText(title)
        open: new Set(root.controller.openInfo).has(title)
        onInfoTapped: root.controller.toggleInfo(title)
    }

    // The tab that announces a training step found here (picking another vibe finds one).
    QXTrainingTab {
        id: discovery
        anchors { right: parent.right; top: parent.top; topMargin: 12 }
        store: SettingsEnvironment.training
    }

    // The app's design-system catalogue, over the settings until it asks to be dismissed.
    DesignSystemLoader {
        id: designHost
        objectName: "designSystemHost"
        // Over the whole sheet, its own header in place of this one.
        parent: root
        anchors.fill: parent
        z: 10
        active: root.controller.showDesignSystem
        Connections {
            target: designHost.item
            ignoreUnknownSignals: true
            function onDismissRequested() { root.controller.showDesignSystem = false }
        }
    }
}
