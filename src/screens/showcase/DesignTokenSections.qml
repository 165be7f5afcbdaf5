pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Sorv.Look
import Sorv.Showcase

// The catalogue's first three sections: the vibe's tokens, the waveform palettes and the type.
ColumnLayout {
    id: root

    required property DesignCatalogue catalogue
    // Adaptive columns: as many of at least 62 as fit, 6 apart.
    readonly property int swatchColumns: Math.max(1, Math.floor((width + 6) / (62 + 6)))
    readonly property real swatchWidth: (width - 6 * (swatchColumns - 1)) / swatchColumns

    spacing: 26

    component SwatchGrid: Grid {
        property var chips: []
        Layout.fillWidth: true
        columns: root.swatchColumns
        columnSpacing: 6
        rowSpacing: 6
        Repeater {
            model: parent.chips
            delegate: TokenSwatch {
                required property var modelData
                width: root.swatchWidth
                swatch: modelData.color
                name: modelData.name
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        SorvSectionHeader { text: "PALETTE — VIBE TOKENS" }
        SwatchGrid {
            chips: [
                { name: "bg", color: SorvTheme.bg },
                { name: "surface", color: SorvTheme.surface },
                { name: "border", color: SorvTheme.border },
                { name: "accent", color: SorvTheme.currentAccent },
                { name: "soft", color: SorvTheme.currentAccentSoft },
                { name: "foam", color: SorvTheme.currentFoam },
                { name: "muted", color: SorvTheme.muted },
                { name: "text", color: SorvTheme.text },
                { name: "danger", color: SorvTheme.danger }
            ]
        }
        HintLine { text: "Every token resolves through the ACTIVE vibe — switch vibes and this screen re-skins with the app." }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        SorvSectionHeader { text: "WAVEFORM PALETTES" }
        HintLine { text: "Per-recording base colour (picked by UUID)" }
        SwatchGrid { chips: root.catalogue.chips(DesignCatalogue.Wave, SorvTheme.vibeIndex) }
        HintLine { text: "Overdub stack (oldest → newest)" }
        SwatchGrid { chips: root.catalogue.chips(DesignCatalogue.Dub, SorvTheme.vibeIndex) }
        HintLine { text: "Paint picker" }
        SwatchGrid { chips: root.catalogue.chips(DesignCatalogue.Paint, SorvTheme.vibeIndex) }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        SorvSectionHeader { text: "TYPE" }
        ColumnLayout {
            spacing: 8
            Text {
                text: "headline 17 semibold"
                font { family: SorvTheme.fontFamilyFor(Font.DemiBold); pixelSize: 17; weight: Font.DemiBold }
                color: SorvTheme.text
            }
            Text {
                text: "headline 13"
                font { family: SorvTheme.fontFamily; pixelSize: 13 }
                color: SorvTheme.text
            }
            Text {
                text: "mono 13 semibold"
                font { family: "monospace"; pixelSize: 13; weight: Font.DemiBold }
                color: SorvTheme.text
            }
            Text {
                text: "mono 11"
                font { family: "monospace"; pixelSize: 11 }
                color: SorvTheme.text
            }
            Text {
                text: "MONO 10 BOLD · TRACKED"
                font { family: "monospace"; pixelSize: 10; bold: true }
                color: SorvTheme.text
            }
            Row {
                spacing: 10
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "環 草 車 静 層 壁 跡"
                    font.pixelSize: 22
                    color: SorvTheme.text
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "kanji glyph set"
                    font { family: "monospace"; pixelSize: 9 }
                    color: SorvTheme.muted
                }
            }
        }
    }
}
