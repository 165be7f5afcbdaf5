import QtQuick
import Sorv.Kit

// The centre pad of the transport: pan left to right, distance forward to back. Its values are
// the input processor's, written and stored through the transport controls.
JoystickControl {
    id: root

    required property var transport

    xValue: transport ? transport.padX : 0
    yValue: transport ? transport.padY : 0
    xLabel: "L–R"
    yLabel: "FWD–BACK"
    idleLabel: "POS"
    showAxisLabels: false
    showIdleLabel: false
    thumbSize: 22
    ringSize: 80
    squareClamp: true
    dragRadius: 110
    tint: transport ? transport.sketchColor : "white"
    level: transport ? transport.inputLevel : 0
    Accessible.name: "Position"

    onEdited: (x, y) => { if (transport) transport.padEdited(x, y) }
    onPressChange: p => { if (transport) transport.padPressChange(p) }
    onValueChange: (x, y) => { if (transport) transport.padValueChange(x, y) }
}
