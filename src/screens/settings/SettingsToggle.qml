import QtQuick
import Sorv.Kit

// A block toggle row that shows a value owned elsewhere; a tap asks the owner to flip it.
BlockToggleRow {
    id: root
    signal flipRequested()
    MouseArea { anchors.fill: parent; onClicked: root.flipRequested() }
}
