import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sorv.Look
import Sorv.Kit
import Sorv.Showcase

// The design-system catalogue: the active vibe's colour tokens, the colour lists that paint
// takes, the type scale and the app's own controls on demo state that lives only while the
// sheet is open.
SorvSheetChrome {
    id: root

    property alias catalogue: demoState
    property alias flickable: flick

    title: "DESIGN SYSTEM"
    onClosing: KitServices.haptics.softImpact()
    implicitWidth: 520
    implicitHeight: 900

    DesignCatalogue {
        id: demoState
        haptics: KitServices.haptics
    }

    Rectangle {
        anchors.fill: parent
        color: SorvTheme.bg
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 6 + 48
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

        ColumnLayout {
            id: column
            x: 18
            y: 6
            width: flick.width - 36
            spacing: 26

            DesignTokenSections { Layout.fillWidth: true; catalogue: demoState }
            DesignComponentSections { Layout.fillWidth: true; catalogue: demoState }
        }
    }
}
