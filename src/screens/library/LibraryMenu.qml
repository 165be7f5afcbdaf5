import QtQuick
import QtQuick.Controls

import Sorv.Look

// The library's menus (the family filter and the rows' right-click menus) in the app's colours:
// the palette's surface with a one-point border. Fill it with LibraryMenuItem.
Menu {
    background: Rectangle {
        implicitWidth: 160
        color: SorvTheme.surface
        border.width: 1
        border.color: SorvTheme.border
    }
}
