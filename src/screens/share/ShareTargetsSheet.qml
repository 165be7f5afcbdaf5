pragma ComponentBehavior: Bound
import QtQuick
import Sorv.Look
import Sorv.Kit

// "SHARE / EXPORT": the four ways a sketch leaves the app. A press gives one soft tap, runs the
// row's action and then asks to close; without audio every row is dimmed and takes no press.
SorvSheetChrome {
    id: root

    property bool hasAudio: false
    property bool vindleInstalled: false

    signal vindle()
    signal video()
    signal post()
    signal systemShare()

    title: "SHARE / EXPORT"
    onClosing: KitServices.haptics.softImpact()
    implicitWidth: 420
    implicitHeight: 52 + 1 + 10 + rows.implicitHeight + 24

    function press(action) {
        KitServices.haptics.softImpact()
        action()
        root.dismissRequested()
    }

    Rectangle { anchors.fill: parent; color: SorvTheme.bg }

    Column {
        id: rows
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 18; rightMargin: 18; topMargin: 10 }
        spacing: 6

        Repeater {
            model: [
                { title: "→ VINDLE", tint: Qt.rgba(0.42, 0.90, 0.88, 1),
                  subtitle: root.vindleInstalled ? "the sketch as a wav, into Vindle" : "get Vindle to send takes there",
                  act: root.vindle },
                { title: "→ VIDEO", tint: SorvTheme.danger, subtitle: "mp4 of the canvas painting itself", act: root.video },
                { title: "→ #PELLIMAR", tint: SorvTheme.currentAccent,
                  subtitle: "post the take to bluesky — it lives in YOUR repo, tagged #pellimar", act: root.post },
                { title: "SHARE…", tint: Qt.rgba(0.55, 0.18, 0.75, 1),
                  subtitle: "save a copy, open with, show in folder, copy path", act: root.systemShare }
            ]
            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                objectName: "shareTarget" + index
                width: rows.width
                height: 34 + 16
                color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.45)
                border.color: SorvTheme.border
                border.width: 1
                opacity: root.hasAudio ? 1 : 0.5
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title

                Rectangle {
                    id: bar
                    anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    width: 4; height: 34
                    color: row.modelData.tint
                }
                Column {
                    anchors { left: bar.right; leftMargin: 12; right: chevron.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    spacing: 2
                    Text {
                        width: parent.width
                        textFormat: Text.PlainText
                        text: row.modelData.title
                        color: root.hasAudio ? SorvTheme.text : SorvTheme.muted
                        font { family: "monospace"; pixelSize: 13; bold: true; letterSpacing: 0.8 }
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        textFormat: Text.PlainText
                        text: row.modelData.subtitle
                        color: SorvTheme.muted
                        font { family: "monospace"; pixelSize: 10 }
                        elide: Text.ElideRight
                    }
                }
                QXIcon {
                    id: chevron
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    width: 11; height: 11
                    symbol: "chevron.right"
                    color: SorvTheme.muted
                    opacity: 0.6
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: root.hasAudio
                    onClicked: root.press(row.modelData.act)
                }
            }
        }
    }
}
