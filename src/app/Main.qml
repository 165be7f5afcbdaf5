import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Sorv.App
import Sorv.Look
import Sorv.Recording

Window {
    id: root
    width: 1180
    height: 820
    visible: true
    title: "Sorv"
    color: SorvTheme.bg

    // The library's two ways into a sketch; the recording screen is pushed when it opens and
    // popped when it is left (RecordingScreens.current).
    function openSketch(id) { return RecordingScreens.open(id) }
    function newSketch() { RecordingScreens.newSketch() }

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: libraryPage
    }

    // The library, or the design showcase when SORV_DEMO is "1"; both are placeholders until
    // their screens exist. The library page calls root.openSketch(id) and root.newSketch().
    Component {
        id: libraryPage
        Rectangle {
            objectName: "libraryPage"
            color: "transparent"

            Text {
                anchors.centerIn: parent
                text: SorvApp.demoMode ? "Design showcase" : "No sketches yet"
                color: SorvTheme.muted
                font.pixelSize: 18
            }

            Text {
                objectName: "newSketchButton"
                anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 48 }
                visible: !SorvApp.demoMode
                text: "+ New sketch"
                color: SorvTheme.text
                font.pixelSize: 16
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.newSketch()
                }
            }
        }
    }

    Component {
        id: recordingPage
        RecordingScreen {}
    }

    // One screen at a time: the old screen has been left before the next one is set.
    function followScreens() {
        if (stack.depth > 1)
            stack.pop(null, StackView.Immediate)
        if (RecordingScreens.current)
            stack.push(recordingPage, { controller: RecordingScreens.current }, StackView.Immediate)
    }
    Connections {
        target: RecordingScreens
        function onCurrentChanged() { root.followScreens() }
    }
    // A launch asking to record has opened its sketch before this view loaded.
    Component.onCompleted: followScreens()
}
