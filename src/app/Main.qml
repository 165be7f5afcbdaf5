import QtQuick
import QtQuick.Window

Window {
    id: root
    width: 1180
    height: 820
    visible: true
    title: "Sorv"
    color: "#0b0d10"

    Rectangle {
        id: library
        anchors.fill: parent
        color: "transparent"

        Text {
            anchors.centerIn: parent
            text: "No sketches yet"
            color: "#6b7280"
            font.pixelSize: 18
        }
    }
}
