import QtQuick
import Sorv.Effects

// The plug-in view's list of parameters, with the plug-in its header and rows read. Qt 6.4's
// ListView refuses a header bound to the file that holds it, so the header and rows reach the
// plug-in through the list they are in (`ListView.view`), typed, rather than through the view's ids.
ListView {
    property FXPluginViewModel plugin
}
