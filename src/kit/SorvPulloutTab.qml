import QtQuick
import Sorv.Look
import Sorv.Kit

// One pull-out tab at the trailing edge: a node tab, with a work bar 96 × 4 under it when the
// work is under way (`barFraction` undefined: working, of open length).
Column {
    id: root

    property string kicker
    property string line
    property bool danger: false
    property bool hasBar: false
    property var barFraction
    property string accessibleLabel
    signal activated()

    spacing: 0

    QXNodeTab {
        anchors.right: parent.right
        kicker: root.kicker
        line: root.line
        tint: root.danger ? SorvTheme.danger : SorvTheme.currentAccent
        Accessible.name: root.accessibleLabel
        onActivated: root.activated()
    }
    QXWorkBar {
        visible: root.hasBar
        anchors.right: parent.right
        width: 96
        height: 4
        fraction: root.barFraction
        tint: SorvTheme.currentAccent
    }
}
