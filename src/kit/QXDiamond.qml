import QtQuick
import Sorv.Kit

// The kit's gem as a view: it turns once per `period` and bobs by itself, from the clock, so
// gems with one period turn in step; a `pose` or Reduce Motion holds it still.
QXDiamondItem {
    id: gem
    implicitWidth: 34
    implicitHeight: 48
    reduceMotion: KitServices.reduceMotion

    FrameAnimation {
        running: gem.animated && gem.visible
        onTriggered: gem.time = gem.referenceSeconds()
    }
    Component.onCompleted: time = referenceSeconds()
}
