import QtQuick
import QtQuick.Window
import Sorv.App
import Sorv.Look

Window {
    id: root
    width: 1180
    height: 820
    visible: true
    title: "Sorv"
    color: SorvTheme.bg

    // The library, or the design showcase when SORV_DEMO is "1"; both are placeholders until
    // their screens exist.
    Rectangle {
        id: library
        anchors.fill: parent
        color: "transparent"

        Text {
            anchors.centerIn: parent
            text: SorvApp.demoMode ? "Design showcase" : "No sketches yet"
            color: SorvTheme.muted
            font.pixelSize: 18
        }
    }
}
