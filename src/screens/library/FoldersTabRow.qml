import QtQuick
import Sorv.Look
import Sorv.Kit

// One row of the FOLDERS tab, a capture or a linked folder's file, framed: Tab reaches it, Return
// or Space press it, Delete asks for `discard` where the row can be discarded, and the tab moves
// along its rows with Up, Down, Home and End. The pointer is the row's own: it calls `clicked()`.
KeyButton {
    id: row

    // The tab's arrows stop here (the unlink buttons between the rows are Tab's alone).
    readonly property bool foldersTabRow: true
    property bool discardable: false
    signal discard()

    Rectangle {
        anchors.fill: parent
        color: SorvTheme.surface
        border { width: 1; color: Qt.alpha(SorvTheme.currentAccent, 0.35) }
    }
}
