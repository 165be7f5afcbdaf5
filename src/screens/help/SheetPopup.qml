import QtQuick
import QtQuick.Controls
import Sorv.Look

// A sheet over the window: it rises from the bottom while `shown`, dims what lies under it, takes
// the keyboard, and reports `dismissed` when the user closes it by Escape or a click outside (the
// owner then clears whatever `shown` is bound to). Its content is the children given to it. Given
// another sheet as its `parent` and no `topGap`, it covers that sheet whole, its header too.
Popup {
    id: root

    property bool shown: false
    // Off for content whose own sheet chrome closes it on Escape (two would leave the key to
    // neither).
    property bool escapeCloses: true
    // What it leaves of its parent above it.
    property real topGap: 32
    signal dismissed()

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    // Escape closes it wherever the keyboard's focus is (the popup's own close on Escape needs the
    // focus inside it, which a screen under it may have taken).
    Shortcut {
        // Qt 6.4's qmllint finds no QtQuick type by the name StandardKey (a value type's enumeration).
        sequences: [StandardKey.Cancel] // qmllint disable unqualified
        enabled: root.opened && root.escapeCloses
        onActivated: root.close()
    }
    padding: 0
    width: parent ? Math.min(parent.width, 680) : 680
    height: parent ? parent.height - topGap : 800
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { color: SorvTheme.bg }

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onClosed: if (shown) dismissed()
}
