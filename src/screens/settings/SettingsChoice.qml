import QtQuick
import Sorv.Kit

// A choice tile whose tap goes to the caller only (the caller gives the haptic).
SelectTile {
    id: root
    signal chosen()
    MouseArea { anchors.fill: parent; onClicked: root.chosen() }
}
