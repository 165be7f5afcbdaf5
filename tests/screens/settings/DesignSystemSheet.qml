import QtQuick
import Sorv.Look

// Stands in for the app's design-system catalogue, which lives in another area: a sheet that
// asks to be dismissed like the real one.
SorvSheetChrome {
    title: "DESIGN SYSTEM"
}
