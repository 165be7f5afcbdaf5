import QtQuick
import Sorv.Look
import Sorv.Kit

// One sketch of the library's list, a delegate of its view: a tap opens the sketch, the swipe's
// button deletes it, the play button previews it, and a right click asks for the row's menu. The
// focus ring shows on the view's current row while the view shows where the keys are.
SwipeToDelete {
    id: row

    required property string sketchId
    required property string displayName
    required property string durationText
    required property var waveform
    required property var recording
    required property bool hasAudio
    required property int index
    property var library: Library
    property bool keysShown: false
    readonly property bool playing: row.library.previewID === row.sketchId

    signal menuRequested(real x, real y)

    objectName: "row_" + index
    buttonWidth: 56
    onTapped: row.library.openRecording(row.sketchId)
    onDeleteRequested: row.library.deleteRecording(row.sketchId)

    RecordingListItem {
        width: row.width
        sketch: row.recording
        displayColor: row.library.sketchColor(row.sketchId, SorvTheme.vibeIndex)
        displayName: row.displayName
        durationText: row.durationText
        hasWaveform: row.waveform.length > 0
        isPlaying: row.playing
        playheadFrac: row.playing && row.library.preview.duration > 0
                      ? Math.min(row.library.preview.currentTime / row.library.preview.duration, 1)
                      : undefined
        onPlayTapped: row.library.playPreview(row.sketchId)
    }
    FocusRing {
        objectName: "rowFocusRing"
        gap: 0 // the row clips what lies outside it
        shown: row.ListView.isCurrentItem && row.keysShown
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: mouse => row.menuRequested(mouse.x, mouse.y)
    }
}
