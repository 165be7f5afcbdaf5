import QtQuick
import Sorv.Look
import Sorv.Kit

// The discovery tab: a found training step slides in from the trailing edge for 4.5 s; a tap
// hides it and asks for the training sheet. Place it over a view, right-aligned.
Item {
    id: root

    readonly property alias model: discovery
    signal openTraining()

    function discover(title) { discovery.discover(title) }

    implicitWidth: tab.implicitWidth
    implicitHeight: tab.implicitHeight
    visible: discovery.shown || slide.running

    DiscoveryTabModel {
        id: discovery
        services: KitServices
        onOpenTraining: root.openTraining()
    }

    QXNodeTab {
        id: tab
        kicker: discovery.kicker
        line: discovery.line
        tint: SorvTheme.currentAccent
        x: discovery.shown ? 0 : root.width + 8
        Behavior on x { SpringAnimation { id: slide; spring: 4; damping: 0.5; epsilon: 0.5 } }
        onActivated: discovery.tap()
    }
}
