import QtQuick
import Sorv.Help

// The help screen as the library shows it, made anew each time it shows. A file of its own: Qt
// 6.4's Loader refuses a Component bound to the file that holds it, as the library screen's are.
Loader {
    sourceComponent: Component { HelpView {} }
}
