import QtQuick
import Sorv.Kit

// A control the keyboard reaches and presses as a button: Tab brings the focus to it (a ring shows
// it), Return, Enter and Space press it while it is `active`. The pointer is the control's own: it
// calls `clicked()`.
Item {
    id: root

    property bool active: true
    property string accessibleName
    signal clicked()

    function pressKey(key) { return key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Space }

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: if (active) clicked()
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (!root.pressKey(event.key) || event.modifiers !== Qt.NoModifier)
            return
        event.accepted = true
        if (root.active)
            root.clicked()
    }
    // Space is also a screen's play key: the focused button takes it first.
    Keys.onShortcutOverride: event => { event.accepted = root.pressKey(event.key) && event.modifiers === Qt.NoModifier }

    FocusRing {}
}
