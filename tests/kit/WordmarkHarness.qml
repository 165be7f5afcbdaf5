import QtQuick
import Sorv.Look
import Sorv.Kit

// The wordmark alone on the vibe's background, with room around it for its shadow.
Rectangle {
    property alias mark: mark
    width: 140
    height: 70
    color: SorvTheme.bg
    SorvWordmark { id: mark; anchors.centerIn: parent }
}
