pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Sorv.Look
import Sorv.Kit
import Sorv.Recording

// The recording screen's top bar: back to the library, the sketch's name and date, New sketch,
// the audio and session settings, and Share. While this sketch's screen video records, the
// trailing group is its stop control; while it processes, a dimmed glyph.
Item {
    id: root

    property var session: null
    // The screen's sheet host: present("audioSettings" | "shareTargets").
    property var sheetHost: null
    property alias canCreateNew: bar.canCreateNew
    property alias ownsVideoCapture: bar.ownsVideoCapture
    property alias videoRecording: bar.videoRecording
    property alias videoProcessing: bar.videoProcessing
    property alias anyVideoBusy: bar.anyVideoBusy
    readonly property alias model: bar
    readonly property alias titleField: title

    // The screen finishes the visit, then leaves or opens a new sketch.
    signal libraryRequested()
    signal newSketchRequested()
    signal stopVideoRequested()
    // The session settings: a sheet in a compact window, a panel over the canvas otherwise.
    signal sessionSettingsRequested()

    implicitHeight: 56
    implicitWidth: 390

    TopBarModel {
        id: bar
        session: root.session
        width: root.width
    }

    function haptic() { KitServices.haptics.softImpact() }
    function present(name) {
        if (root.sheetHost)
            root.sheetHost.present(name)
    }

    // Tab reaches each button, Return, Enter or Space press it.
    component BarButton: KeyButton {
        id: button
        property string symbol
        property string glyphText
        property real glyphSize: 19
        property bool glyphBold: false
        property color tint: SorvTheme.muted
        signal contextMenu(point at)
        width: 36; height: 36
        QXIcon {
            anchors.centerIn: parent
            width: button.glyphSize; height: button.glyphSize
            visible: button.symbol !== ""
            symbol: button.symbol
            color: button.tint
        }
        Text {
            anchors.centerIn: parent
            visible: button.glyphText !== ""
            textFormat: Text.PlainText
            text: button.glyphText
            color: button.tint
            font { pixelSize: button.glyphSize; bold: button.glyphBold }
        }
        MouseArea {
            anchors.fill: parent
            enabled: button.active
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: mouse => {
                if (mouse.button === Qt.RightButton)
                    button.contextMenu(Qt.point(mouse.x, mouse.y))
                else
                    button.clicked()
            }
            onPressAndHold: mouse => button.contextMenu(Qt.point(mouse.x, mouse.y))
        }
    }

    BarButton {
        id: library
        objectName: "topBar.library"
        anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
        symbol: "square.stack.3d.up.fill"
        glyphSize: 20
        opacity: bar.libraryOpacity
        active: bar.libraryEnabled
        accessibleName: "Library"
        onClicked: { root.haptic(); root.libraryRequested() }
    }

    Column {
        anchors.centerIn: parent
        spacing: 1
        TextField {
            id: title
            objectName: "titleField"
            anchors.horizontalCenter: parent.horizontalCenter
            width: bar.titleWidth
            text: bar.name
            horizontalAlignment: TextInput.AlignHCenter
            // Drawn by the field only while it is edited; otherwise `titleShown` draws the name.
            color: activeFocus ? SorvTheme.text : "transparent"
            font { family: SorvTheme.boldFontFamily; pixelSize: 15; weight: Font.DemiBold }
            background: Item {}
            padding: 2
            inputMethodHints: Qt.ImhNoPredictiveText
            // The name as it was when editing began, for Escape.
            property string nameBefore
            onActiveFocusChanged: if (activeFocus) nameBefore = bar.name
            onTextEdited: bar.name = text
            onAccepted: focus = false
            // Return, Escape or a click beside the field ends editing and keeps the name shown.
            onEditingFinished: bar.submitName()
            Keys.onEscapePressed: {
                bar.name = nameBefore
                focus = false
            }
            // The name while it isn't edited, ending in "…" when it is too long for the bar: the
            // field itself would show the middle of a long centred name, cut at both ends.
            Text {
                objectName: "titleShown"
                anchors.fill: parent
                anchors.margins: title.padding
                visible: title.length > 0 && !title.activeFocus
                textFormat: Text.PlainText
                text: title.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                color: SorvTheme.text
                font: title.font
            }
            // The sketch's shown name while the field is empty: the control's own placeholder
            // would take markup in a name for rich text.
            Text {
                objectName: "titlePlaceholder"
                anchors.fill: parent
                anchors.margins: title.padding
                visible: !title.length && !title.preeditText && !title.activeFocus
                textFormat: Text.PlainText
                text: bar.displayName
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                color: Qt.rgba(SorvTheme.muted.r, SorvTheme.muted.g, SorvTheme.muted.b, 0.7)
                font: title.font
            }
            FocusRing {}
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: bar.dateText
            color: SorvTheme.muted
            font { family: "monospace"; pixelSize: 9 }
        }
    }

    Row {
        id: trailing
        anchors { right: share.left; rightMargin: 2; verticalCenter: parent.verticalCenter }
        spacing: 2

        Text {
            objectName: "topBar.stopVideo"
            visible: bar.trailing === "stopVideo"
            text: "映"
            color: SorvTheme.danger
            font.pixelSize: 20
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Button
            Accessible.name: "Stop video export"
            MouseArea { anchors.fill: parent; onClicked: { root.haptic(); root.stopVideoRequested() } }
        }
        Text {
            visible: bar.trailing === "videoProcessing"
            text: "映"
            color: SorvTheme.muted
            opacity: 0.45
            font.pixelSize: 20
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "Video is processing"
        }
        Repeater {
            model: bar.trailingButtons
            BarButton {
                required property string modelData
                objectName: "topBar." + modelData
                symbol: modelData === "newSketch" ? "plus" : modelData === "audioSettings" ? "waveform.badge.mic" : ""
                glyphText: modelData === "sessionSettings" ? "⋯" : ""
                glyphSize: modelData === "sessionSettings" ? 22 : 19
                glyphBold: true
                accessibleName: modelData === "newSketch" ? "New sketch"
                              : modelData === "audioSettings" ? "Audio Settings…" : "Session settings"
                onClicked: {
                    root.haptic()
                    if (modelData === "newSketch")
                        root.newSketchRequested()
                    else if (modelData === "audioSettings")
                        root.present("audioSettings")
                    else
                        root.sessionSettingsRequested()
                }
                onContextMenu: at => { if (modelData === "sessionSettings" && bar.settingsMenu.length > 0) settingsMenu.popup(this, at) }
            }
        }
    }

    BarButton {
        id: share
        objectName: "topBar.share"
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        width: 32; height: 32
        symbol: "square.and.arrow.up"
        glyphSize: 17
        active: bar.shareEnabled
        tint: bar.shareEnabled ? SorvTheme.text : SorvTheme.muted
        accessibleName: "Share or export"
        onClicked: { root.haptic(); root.present("shareTargets") }
    }

    AudioSettingsMenu {
        id: settingsMenu
        onTriggered: root.present("audioSettings")
    }
}
