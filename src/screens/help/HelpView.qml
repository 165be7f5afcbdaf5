import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorv.Look
import Sorv.Kit
import Sorv.Help
import Sorv.Showcase

// The help screen: sixteen explanations, then TRAINING, WHAT'S NEW, SETTINGS (the demo screen,
// over this one) and the community invite. The training and what's-new sheets are the app
// root's; this screen only asks the stores for them.
SorvSheetChrome {
    id: root

    readonly property alias help: controller
    readonly property alias page: flick

    title: "SORV"
    onClosing: KitServices.haptics.softImpact()
    implicitWidth: 680
    implicitHeight: 860

    HelpController {
        id: controller
        services: HelpServices
    }

    Rectangle {
        anchors.fill: parent
        color: SorvTheme.bg
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentHeight: column.implicitHeight + 30
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

        ColumnLayout {
            id: column
            x: 22
            width: flick.width - 44
            spacing: 18

            Text {
                Layout.topMargin: 4
                Layout.fillWidth: true
                text: qsTr("Capture the idea in its essence and ship it.")
                font { family: "monospace"; pixelSize: 12 }
                color: SorvTheme.muted
                wrapMode: Text.Wrap
            }

            Repeater {
                model: controller.items
                delegate: RowLayout {
                    id: item
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 14
                    Text {
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredWidth: 28
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                        text: item.modelData.glyph
                        font.pixelSize: 20
                        color: SorvTheme.currentAccent
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 3
                        Text {
                            textFormat: Text.PlainText
                            text: item.modelData.title
                            font { family: SorvTheme.fontFamilyFor(Font.Bold); pixelSize: 14; weight: Font.Bold; letterSpacing: 1.5 }
                            color: SorvTheme.text
                        }
                        Text {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: item.modelData.body
                            font { family: "monospace"; pixelSize: 12 }
                            color: SorvTheme.muted
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 6
                Layout.bottomMargin: 6
                height: 1
                color: SorvTheme.border
            }

            HelpLinkRow {
                objectName: "trainingRow"
                Layout.fillWidth: true
                glyph: "練"
                title: qsTr("TRAINING")
                subtitle: controller.trainingSubtitle
                onClicked: controller.openTraining()
            }
            HelpLinkRow {
                objectName: "whatsNewRow"
                Layout.fillWidth: true
                glyph: "新"
                title: qsTr("WHAT'S NEW")
                subtitle: controller.whatsNewSubtitle
                onClicked: controller.openWhatsNew()
            }
            HelpLinkRow {
                objectName: "settingsRow"
                Layout.fillWidth: true
                glyph: "調"
                title: qsTr("SETTINGS")
                subtitle: qsTr("Tune the wake-field response and preview the look.")
                onClicked: controller.openSettings()
            }
            HelpLinkRow {
                objectName: "communityRow"
                // Its address is a setting: without one the row shows dimmed, and a click says why.
                available: controller.hasCommunity
                Layout.fillWidth: true
                Layout.bottomMargin: 30
                spacing: 14
                glyph: "話"
                title: qsTr("DISCORD")
                subtitle: controller.communitySubtitle
                trailing: "arrow.up.right"
                onClicked: controller.openCommunity()
            }
        }
    }

    // Over the help sheet whole: one header, one close button.
    SheetPopup {
        id: demoSheet
        objectName: "demoSheet"
        parent: root
        topGap: 0
        shown: controller.showSettings
        escapeCloses: false
        onDismissed: controller.showSettings = false
        Loader {
            anchors.fill: parent
            active: controller.showSettings
            sourceComponent: DemoView { sheetClose: () => controller.showSettings = false }
        }
    }
}
