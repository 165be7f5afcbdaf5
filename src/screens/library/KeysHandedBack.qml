import QtQuick
import Sorv.Kit

// Where the keys were as a popup or a dialog took them, to hand them back as it closes: a closing
// popup leaves the keys with the window itself, where no control takes them. They go back as
// they came: ringed if the keyboard had brought them there, without a ring if the mouse had.
Item {
    id: keys
    visible: false

    property Item item
    property bool ringed: false

    // Notes what holds the keys in `window` now; `ringed`, when given, says whether their ring
    // shows (for a list that rings its current row after its own keys).
    function take(window, ringed) {
        keys.item = window ? window.activeFocusItem : null
        keys.ringed = ringed ?? watch.shown
    }
    // Gives the keys back to what held them, if it still shows.
    function giveBack() {
        const before = keys.item
        keys.item = null
        if (before && before.visible)
            before.forceActiveFocus(keys.ringed ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }

    KeyboardFocus {
        id: watch
        item: keys.item
    }
}
