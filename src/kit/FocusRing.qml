import QtQuick
import Sorv.Look
import Sorv.Kit

// The keyboard's focus on a control: an accent outline around `target` (its parent unless set)
// while the target holds the focus Tab or Shift+Tab gave it. A mouse user never sees it. `gap` is
// how far outside the target it lies (0 inside a parent that clips); bind `shown` for a control
// whose focus is held by another item (a list's current row).
Rectangle {
    id: ring

    property Item target: parent
    property real gap: 3
    property bool shown: watch.shown

    objectName: "focusRing"
    x: (target && target !== parent ? target.x : 0) - gap
    y: (target && target !== parent ? target.y : 0) - gap
    width: (target ? target.width : 0) + 2 * gap
    height: (target ? target.height : 0) + 2 * gap
    z: 10
    visible: shown && target !== null
    color: "transparent"
    radius: 3
    border.width: 2
    border.color: SorvTheme.currentAccent
    Accessible.ignored: true

    KeyboardFocus {
        id: watch
        item: ring.target
    }
}
