import QtQuick
import Sorv.Effects

// The effect chain sheet's page (the chain, or one slot's picker or plug-in view) and what a page
// reads of the sheet. Qt 6.4's Loader refuses a Component bound to the file that holds it, so a
// page reads the sheet through this loader, its parent, typed, rather than through the sheet's ids.
Loader {
    property SorvAudioEngine engine
    property FXChainSheetModel chain
    // The sheet's presenter's close action (see SorvSheetChrome).
    property var sheetClose: null
    signal dismissRequested()
}
