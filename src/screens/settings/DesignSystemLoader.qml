import QtQuick
import Sorv.Showcase

// The app's design-system catalogue as the session settings show it, made anew each time it
// shows. A file of its own: Qt 6.4's Loader refuses a Component bound to the file that holds it,
// as the settings sheet's are.
Loader {
    sourceComponent: Component { DesignSystemSheet {} }
}
