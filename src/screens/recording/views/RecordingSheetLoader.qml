import QtQuick
import Sorv.Recording

// The sheet shown over the recording screen, and what a sheet reads of the screen. Qt 6.4's
// Loader refuses a Component bound to the file that holds it, so a sheet reads the screen through
// this loader, its parent, typed, rather than through the screen's ids.
Loader {
    property RecordingScreenController screen
}
