import QtQuick
import Sorv.Look
import Sorv.Kit

// The kit's edge tab: the gem, then a plate with a V notch facing the content, a small kicker
// over one line. The whole row takes the tap.
Item {
    id: root

    property string kicker
    property string line
    property color tint: SorvTheme.currentAccent
    property real scale_: 1
    signal activated()

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: kicker + " " + line
    Accessible.onPressAction: root.activated()

    Row {
        id: row
        spacing: -4 * root.scale_
        QXDiamond {
            width: 34 * root.scale_
            height: 48 * root.scale_
            tint: root.tint
            period: 3.2
            anchors.verticalCenter: parent.verticalCenter
        }
        Item {
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: texts.implicitWidth + (20 + 12) * root.scale_
            implicitHeight: texts.implicitHeight + 18 * root.scale_
            width: implicitWidth
            height: implicitHeight
            QXNotchedTab { anchors.fill: parent; depth: 13 * root.scale_; color: root.tint }
            Column {
                id: texts
                x: 20 * root.scale_
                y: 9 * root.scale_
                spacing: 1 * root.scale_
                Text {
                    textFormat: Text.PlainText
                    text: root.kicker
                    font { family: SorvTheme.fontFamily; pixelSize: 8 * root.scale_; bold: true; letterSpacing: 1.5 * root.scale_ }
                    color: SorvTheme.bg
                    opacity: 0.75
                }
                Text {
                    textFormat: Text.PlainText
                    text: root.line
                    width: Math.min(implicitWidth, 240 * root.scale_)
                    font { family: SorvTheme.fontFamily; pixelSize: 11 * root.scale_; bold: true }
                    color: SorvTheme.bg
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }
    }

    MouseArea { anchors.fill: parent; onClicked: root.activated() }
}
