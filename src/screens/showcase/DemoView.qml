import QtQuick
import QtQuick.Layouts
import Sorv.Look
import Sorv.Kit
import Sorv.Showcase

// The demo screen: a generated sketch under a sweeping cursor (Preview), the look and wake
// tuning (Tweaks) and the names of the visible elements (Design). It creates no audio engine and
// stores nothing; only the tweaks change for the rest of the run. As the app's root (demo mode)
// it has nothing to close: its owner turns `closable` off, so the close button shows dimmed and
// the screen stays.
SorvSheetChrome {
    id: root

    property alias demo: controller
    property alias currentTab: tabBar.currentIndex

    title: "SETTINGS"
    onClosing: KitServices.haptics.softImpact()
    implicitWidth: 720
    implicitHeight: 860

    DemoController {
        id: controller
        tweaks: SorvTweaks
        haptics: KitServices.haptics
    }

    Rectangle {
        anchors.fill: parent
        color: SorvTheme.bg
    }

    StackLayout {
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: tabBar.top }
        currentIndex: tabBar.currentIndex

        DemoPreviewTab { demo: controller }
        DemoTweaksTab { demo: controller }
        DemoDesignTab { glossary: controller.glossary }
    }

    DemoTabBar {
        id: tabBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
    }

    DemoRenameSheet {
        anchors.fill: parent
        demo: controller
        visible: controller.isRenaming
    }
}
