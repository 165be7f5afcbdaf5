import QtQuick
import QtQuick.Controls
import Sorv.Look
import Sorv.Kit

// One row of the FOLDERS tab, a capture or a linked folder's file, framed: Tab reaches it, Return
// or Space press it, Delete asks for `discard` where the row can be discarded, the Menu key or
// Shift+F10 opens its `menu` where it has one, and the tab moves along its rows with Up, Down,
// Home and End. The pointer is the row's own: it calls `clicked()`, and a right click calls
// `openMenu`.
KeyButton {
    id: row

    property bool discardable: false
    // The row's menu, as a right click opens it (none when null).
    property Menu menu: null
    signal discard()

    // Opens the menu at (`x`, `y`) in the row.
    function openMenu(x, y) {
        if (row.menu)
            row.menu.popup(row, x, y)
    }

    Rectangle {
        anchors.fill: parent
        color: SorvTheme.surface
        border { width: 1; color: Qt.alpha(SorvTheme.currentAccent, 0.35) }
    }
}
