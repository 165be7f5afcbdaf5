import QtQuick
import Sorv.Look

// The stand-in for frosted glass: a translucent fill of the palette's surface with a hairline.
Rectangle {
    property real fill: 0.72
    color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, fill)
    border.width: 1
    border.color: Qt.rgba(SorvTheme.border.r, SorvTheme.border.g, SorvTheme.border.b, 0.6)
}
