import QtQuick
import Sorv.Look
import Sorv.Kit
import Sorv.VideoScreen

// One of the screen video's views on the palette's background, for the pictures: `piece` names
// it; `video` is a VideoScreenController and `pullouts` the pull-out tab models.
Rectangle {
    id: root

    property string piece
    property var video: null
    property var pullouts: []

    color: SorvTheme.bg

    Component {
        id: panel
        ExportVideoPanel { width: 420; video: root.video; accent: SorvTheme.currentAccent }
    }
    Component {
        id: gear
        GearShiftPanel { width: 380; shift: root.video ? root.video.gearShift : null; actionLabel: "START" }
    }
    Component {
        id: card
        VideoStatusCard { video: root.video }
    }
    Component {
        id: share
        VideoShareSheet {
            width: 420
            height: 300
            video: root.video
            urls: root.video ? root.video.videoShareUrls : []
        }
    }
    Component {
        id: column
        Item {
            width: 420
            height: 520
            Rectangle { anchors.fill: parent; color: SorvTheme.surface; opacity: 0.4 }
            SorvPulloutColumn {
                anchors { right: parent.right; verticalCenter: parent.verticalCenter; verticalCenterOffset: -182 + 150 }
                models: root.pullouts
            }
        }
    }

    Loader {
        id: loader
        objectName: "piece"
        x: 20
        y: 20
        sourceComponent: ({ panel: panel, gear: gear, card: card, share: share, column: column })[root.piece] ?? null
    }
    width: loader.item ? loader.item.width + 40 : 100
    height: loader.item ? loader.item.height + 40 : 100
}
