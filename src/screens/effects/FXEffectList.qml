import QtQuick
import Sorv.Effects

// The picker's list of effects, with the picker its header and rows read. Qt 6.4's ListView
// refuses a header bound to the file that holds it, so the header and rows reach the picker
// through the list they are in (`ListView.view`), typed, rather than through the picker view's ids.
ListView {
    property FXPickerModel picker
}
