import QtQuick
import Sorv.Look
import Sorv.Kit

// The notice of the save to the Videos folder, drawn over the video share sheet: "VIDEO" with
// "SAVED TO VIDEOS", or "NOT SAVED" with the reason. A tap dismisses it (and, when the folder
// can't be written, shows the folder). Comes in from the trailing edge.
Item {
    id: root

    property var video: null
    readonly property bool shown: video !== null && video.noticeShown

    objectName: "videoNoticeTab"
    implicitWidth: tab.implicitWidth
    implicitHeight: tab.implicitHeight
    visible: shown || slide.running
    clip: false

    QXNodeTab {
        id: tab
        x: root.shown ? 0 : root.width + 40
        Behavior on x { SpringAnimation { id: slide; spring: 3; damping: 0.35; epsilon: 0.5 } }
        kicker: root.video ? root.video.noticeKicker : ""
        line: root.video ? root.video.noticeLine : ""
        tint: root.video && root.video.noticeDanger ? SorvTheme.danger : SorvTheme.currentAccent
        Accessible.name: root.video ? root.video.noticeAccessibleLabel : ""
        onActivated: root.video.tapNotice()
    }
}
