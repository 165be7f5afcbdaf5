import QtQuick
import Sorv.Look
import Sorv.Kit

// The discovery tab: the training store's newly found step slides in from the trailing edge
// while the store holds it (4.5 s); a tap asks the store for the training sheet. Place it over a
// view, right-aligned, and hand it the training store.
Item {
    id: root

    property alias store: discovery.store
    readonly property alias model: discovery
    signal openTraining()

    implicitWidth: tab.implicitWidth
    implicitHeight: tab.implicitHeight
    visible: discovery.shown || slide.running

    DiscoveryTabModel {
        id: discovery
        onOpenTraining: root.openTraining()
    }

    QXNodeTab {
        id: tab
        objectName: "discoveryPlate"
        kicker: discovery.kicker
        line: discovery.line
        tint: SorvTheme.currentAccent
        x: discovery.shown ? 0 : root.width + 8
        Behavior on x { SpringAnimation { id: slide; spring: 4; damping: 0.5; epsilon: 0.5 } }
        onActivated: discovery.tap()
    }
}
