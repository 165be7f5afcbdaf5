import QtQuick
import QtQuick.Controls.Basic
import Sorv.Look
import Sorv.Kit
import Sorv.Settings
import Sorv.Showcase

// The recording screen's "SETTINGS": one scrolling column of eight cards. It edits values that
// belong to others (the screen's look, the engine's, the tuning values, MIDI) through the
// controller the screen hands in, and passes on the four ways out as signals.
SorvSheetChrome {
    id: root

    // ---- Given by the recording screen: its settings' controller, which outlives the sheet ----
    required property SessionSettingsController controller
    readonly property alias midiCard: midiContent.model
    readonly property alias flick: scroller

    signal openFX()
    signal openAudio()
    signal openExport()
    signal clear()

    title: "SETTINGS"
    // Escape is the catalogue's while it covers the settings.
    escapeCloses: !root.controller.showDesignSystem
    onClosing: KitServices.haptics.softImpact()
    Component.onCompleted: root.controller.appear()

    Connections {
        target: root.controller
        function onOpenFXRequested() { root.openFX() }
        function onOpenAudioRequested() { root.openAudio() }
        function onOpenExportRequested() { root.openExport() }
        function onClearRequested() { root.clear() }
    }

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

            SettingsCard {
                objectName: "card-VIEW"
                width: cards.width
                title: "VIEW"; help: root.controller.helpText(title); open: root.controller.openInfo.indexOf(title) >= 0 // qmllint disable type
                onInfoTapped: root.controller.toggleInfo(title)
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

            SettingsCard {
                objectName: "card-VIBE"
                width: cards.width
                title: "VIBE"; help: root.controller.helpText(title); open: root.controller.openInfo.indexOf(title) >= 0 // qmllint disable type
                onInfoTapped: root.controller.toggleInfo(title)
                SettingsTileGrid {
                    id: vibeGrid
                    width: parent.width
                    minimumCell: 74
                    columnSpacing: 6
                    rowSpacing: 6
                    Repeater {
                        model: root.controller.vibeTiles
                        // qmllint disable unqualified
                        delegate: SettingsChoice {
                            required property var modelData
                            width: vibeGrid.cellWidth
                            glyph: modelData.glyph
                            label: modelData.title
                            selected: modelData.selected
                            onChosen: root.controller.pickVibe(modelData.vibe)
                        }
                        // qmllint enable unqualified
                    }
                }
            }

            SettingsCard {
                objectName: "card-SOUND"
                width: cards.width
                title: "SOUND"; help: root.controller.helpText(title); open: root.controller.openInfo.indexOf(title) >= 0 // qmllint disable type
                onInfoTapped: root.controller.toggleInfo(title)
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
                        // qmllint disable unqualified
                        delegate: SettingsChoice {
                            required property var modelData
                            objectName: "routing-" + modelData.routing
                            width: routingGrid.cellWidth
                            label: modelData.title
                            selected: root.controller.routing === modelData.routing
                            onChosen: root.controller.pickRouting(modelData.routing)
                        }
                        // qmllint enable unqualified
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

            SettingsCard {
                objectName: "card-PAINT"
                width: cards.width
                title: "PAINT"; help: root.controller.helpText(title); open: root.controller.openInfo.indexOf(title) >= 0 // qmllint disable type
                onInfoTapped: root.controller.toggleInfo(title)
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
                        // qmllint disable unqualified
                        delegate: Rectangle {
                            required property int index
                            required property color modelData
                            readonly property bool picked: root.controller.selectedSwatch === index
                            width: swatchGrid.cellWidth
                            height: 34
                            color: modelData
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: "Colour " + (index + 1)
                            Accessible.checked: picked
                            Rectangle {
                                anchors.fill: parent
                                color: "transparent"
                                border.width: parent.picked ? 2.5 : 1
                                border.color: Qt.rgba(1, 1, 1, parent.picked ? 0.95 : 0.12)
                            }
                            MouseArea { anchors.fill: parent; onClicked: root.controller.pickSwatch(parent.index) }
                        }
                        // qmllint enable unqualified
                    }
                }
            }

            SettingsCard {
                objectName: "card-MIDI"
                width: cards.width
                title: "MIDI"; help: root.controller.helpText(title); open: root.controller.openInfo.indexOf(title) >= 0 // qmllint disable type
                onInfoTapped: root.controller.toggleInfo(title)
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

            SettingsCard {
                objectName: "card-SESSION"
                width: cards.width
                title: "SESSION"; help: root.controller.helpText(title); open: root.controller.openInfo.indexOf(title) >= 0 // qmllint disable type
                onInfoTapped: root.controller.toggleInfo(title)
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

    // The tab that announces a training step found here (picking another vibe finds one).
    QXTrainingTab {
        id: discovery
        anchors { right: parent.right; top: parent.top; topMargin: 12 }
        store: SettingsEnvironment.training
    }

    Loader {
        id: designHost
        objectName: "designSystemHost"
        // Over the whole sheet, its own header in place of this one.
        parent: root
        anchors.fill: parent
        z: 10
        // The app's design-system catalogue, over the settings until it asks to be dismissed.
        active: root.controller.showDesignSystem
        sourceComponent: Component { DesignSystemSheet {} }
        Connections {
            target: designHost.item
            ignoreUnknownSignals: true
            function onDismissRequested() { root.controller.showDesignSystem = false }
        }
    }
}
