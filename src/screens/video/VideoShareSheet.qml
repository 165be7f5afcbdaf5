import QtQuick
import Sorv.Kit

// The share sheet of a finished screen video: the kit's sheet over its file, which reports
// whether the user saved a copy (`completed`), with the notice of the save to the Videos folder
// over its trailing edge.
QXShareSheet {
    id: root

    property var video: null

    VideoNoticeTab {
        anchors { right: parent.right; bottom: parent.bottom; bottomMargin: 12 }
        video: root.video
    }
}
